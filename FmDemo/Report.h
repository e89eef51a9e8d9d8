// The report methods of the demo form and the report they write: every
// TOSInfo answer, then the raw version values behind them.
#pragma once

#include <string>

#include "UOSInfo/UOSInfo.h"
#include "rtl/Classes.h"

extern const char* const BoolNames[2];
extern const char* const ProductNames[10];
extern const char* const ProductTypeNames[6];

// The report methods of the demo form. They write to a line list only: the
// form answers with its memo's lines, a test with a list in memory.
class TOSReportWriter {
 public:
  virtual ~TOSReportWriter() = default;

  void AddBlankLine();
  void AddHeading(const std::string& text);
  void DisplayItem(const std::string& name, const std::string& value);
  void DisplayBool(const std::string& name, bool value);
  void DisplayInt(const std::string& name, int value);
  void DisplayProduct(const std::string& name, TOSProduct value);
  void DisplayProductType(const std::string& name, TOSProductType value);

  // The 31 lines, each value asked for as its line is written. Catches
  // nothing: a failing query stops the report and its exception passes on.
  void WriteReport();

 protected:
  virtual rtl::TStrings& ReportLines() = 0;
};
