#include <zorvik/Report.h>

const char* const BoolNames[2] = {"False", "True"};
const char* const ProductNames[10] = {
    "osUnknown", "osWin95", "osWin98",         "osWinMe", "osWinNT4",
    "osWin2000", "osWinXP", "osWinServer2003", "osVista", "osSeven",
};
const char* const ProductTypeNames[6] = {
    "ptNA",
    "ptUnknown",
    "ptNTWorkstation",
    "ptNTServer",
    "ptNTDomainController",
    "ptNTAdvancedServer",
};

void TOSReportWriter::AddBlankLine() { ReportLines().Add(std::string()); }

void TOSReportWriter::AddHeading(const std::string& text) {
  ReportLines().Add(text);
  ReportLines().Add(rtl::StringOfChar('-', static_cast<int>(text.size())));
}

void TOSReportWriter::DisplayItem(const std::string& name, const std::string& value) {
  ReportLines().Add(rtl::FormatItem(name, value));
}

void TOSReportWriter::DisplayBool(const std::string& name, bool value) {
  DisplayItem(name, BoolNames[value ? 1 : 0]);
}

void TOSReportWriter::DisplayInt(const std::string& name, int value) {
  DisplayItem(name, rtl::IntToStr(value));
}

void TOSReportWriter::DisplayProduct(const std::string& name, TOSProduct value) {
  DisplayItem(name, ProductNames[value]);
}

void TOSReportWriter::DisplayProductType(const std::string& name, TOSProductType value) {
  DisplayItem(name, ProductTypeNames[value]);
}

void TOSReportWriter::WriteReport() {
  AddHeading("TOSInfo methods");
  DisplayBool("IsWin9x", TOSInfo::IsWin9x());
  DisplayBool("IsWinNT", TOSInfo::IsWinNT());
  DisplayBool("IsServer", TOSInfo::IsServer());
  DisplayBool("IsTablet", TOSInfo::IsTablet());
  DisplayBool("IsMediaCenter", TOSInfo::IsMediaCenter());
  DisplayBool("IsWOW64", TOSInfo::IsWOW64());
  DisplayProduct("Product", TOSInfo::Product());
  DisplayInt("BuildNumber", TOSInfo::BuildNumber());
  DisplayItem("ServicePack", TOSInfo::ServicePack());
  DisplayInt("ServicePackMajor", TOSInfo::ServicePackMajor());
  DisplayInt("ServicePackMinor", TOSInfo::ServicePackMinor());
  DisplayProductType("ProductType", TOSInfo::ProductType());
  DisplayItem("Edition", TOSInfo::Edition());
  AddBlankLine();
  AddHeading("Torvak RTL Win32XXX Globals");
  DisplayInt("Win32Platform", Win32Platform);
  DisplayInt("Win32MajorVersion", Win32MajorVersion);
  DisplayInt("Win32MinorVersion", Win32MinorVersion);
  DisplayInt("Win32BuildNumber", Win32BuildNumber);
  DisplayItem("Win32CSDVersion", Win32CSDVersion);
  AddBlankLine();
  AddHeading("Extended Win32XXX Globals");
  DisplayBool("Win32HaveExInfo", Win32HaveExInfo);
  DisplayInt("Win32ServicePackMajor", Win32ServicePackMajor);
  DisplayInt("Win32ServicePackMinor", Win32ServicePackMinor);
  DisplayInt("Win32SuiteMask", Win32SuiteMask);
  DisplayInt("Win32ProductType", Win32ProductType);
}

namespace {
class ListWriter final : public TOSReportWriter {
 public:
  explicit ListWriter(rtl::TStrings& lines) : lines_(lines) {}

 protected:
  rtl::TStrings& ReportLines() override { return lines_; }

 private:
  rtl::TStrings& lines_;
};
}  // namespace

void WriteOSReport(rtl::TStrings& lines) { ListWriter(lines).WriteReport(); }
