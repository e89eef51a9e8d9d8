#include "formats/Report.h"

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

namespace {

// TOSInfo's answers, asked as each line is written.
class AskedNow final : public zorvik::detail::ReportAnswers {
 public:
  bool IsServer() const override { return TOSInfo::IsServer(); }
  bool IsTablet() const override { return TOSInfo::IsTablet(); }
  bool IsMediaCenter() const override { return TOSInfo::IsMediaCenter(); }
  bool IsWOW64() const override { return TOSInfo::IsWOW64(); }
  TOSProduct Product() const override { return TOSInfo::Product(); }
  int BuildNumber() const override { return TOSInfo::BuildNumber(); }
  std::string ServicePack() const override { return TOSInfo::ServicePack(); }
  TOSProductType ProductType() const override { return TOSInfo::ProductType(); }
  std::string Edition() const override { return TOSInfo::Edition(); }
};

}  // namespace

void zorvik::detail::WriteReportLines(TOSReportWriter& w, const ReportAnswers& answers) {
  w.AddHeading("TOSInfo methods");
  w.DisplayBool("IsWin9x", TOSInfo::IsWin9x());
  w.DisplayBool("IsWinNT", TOSInfo::IsWinNT());
  w.DisplayBool("IsServer", answers.IsServer());
  w.DisplayBool("IsTablet", answers.IsTablet());
  w.DisplayBool("IsMediaCenter", answers.IsMediaCenter());
  w.DisplayBool("IsWOW64", answers.IsWOW64());
  w.DisplayProduct("Product", answers.Product());
  w.DisplayInt("BuildNumber", answers.BuildNumber());
  w.DisplayItem("ServicePack", answers.ServicePack());
  w.DisplayInt("ServicePackMajor", TOSInfo::ServicePackMajor());
  w.DisplayInt("ServicePackMinor", TOSInfo::ServicePackMinor());
  w.DisplayProductType("ProductType", answers.ProductType());
  w.DisplayItem("Edition", answers.Edition());
  w.AddBlankLine();
  w.AddHeading("Torvak RTL Win32XXX Globals");
  w.DisplayInt("Win32Platform", Win32Platform);
  w.DisplayInt("Win32MajorVersion", Win32MajorVersion);
  w.DisplayInt("Win32MinorVersion", Win32MinorVersion);
  w.DisplayInt("Win32BuildNumber", Win32BuildNumber);
  w.DisplayItem("Win32CSDVersion", Win32CSDVersion);
  w.AddBlankLine();
  w.AddHeading("Extended Win32XXX Globals");
  w.DisplayBool("Win32HaveExInfo", Win32HaveExInfo);
  w.DisplayInt("Win32ServicePackMajor", Win32ServicePackMajor);
  w.DisplayInt("Win32ServicePackMinor", Win32ServicePackMinor);
  w.DisplayInt("Win32SuiteMask", Win32SuiteMask);
  w.DisplayInt("Win32ProductType", Win32ProductType);
}

void TOSReportWriter::WriteReport() { zorvik::detail::WriteReportLines(*this, AskedNow()); }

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
