// The OS report: every TOSInfo answer, then the raw version values behind
// them, as 31 lines of text for a window, a log, an about box or a file.
#pragma once

#include <string>

#include <zorvik/UOSInfo.h>
#include <zorvik/rtl/Classes.h>

// "False" and "True", indexed by a Boolean.
extern const char* const BoolNames[2];
// The enumerators' own names ("osUnknown" to "osSeven"), indexed by TOSProduct.
extern const char* const ProductNames[osSeven + 1];
// The enumerators' own names ("ptNA" to "ptNTAdvancedServer"), indexed by TOSProductType.
extern const char* const ProductTypeNames[ptNTAdvancedServer + 1];

// Writes the report, line by line, to the line list that a subclass gives.
class TOSReportWriter {
 public:
  virtual ~TOSReportWriter() = default;

  // Appends an empty line.
  void AddBlankLine();
  // Appends text, then a line of as many "-" as text has characters.
  void AddHeading(const std::string& text);
  // Appends "name : value", the name padded with spaces to 22 characters.
  void DisplayItem(const std::string& name, const std::string& value);
  // Appends the item with "True" or "False".
  void DisplayBool(const std::string& name, bool value);
  // Appends the item with the value in decimal.
  void DisplayInt(const std::string& name, int value);
  // Appends the item with the enumerator's name.
  void DisplayProduct(const std::string& name, TOSProduct value);
  // Appends the item with the enumerator's name.
  void DisplayProductType(const std::string& name, TOSProductType value);

  // Appends the 31 lines, asking each value as its line is written; a failing query stops the
  // report there and its exception passes on, with the lines before it kept.
  void WriteReport();

 protected:
  // The list the lines go to.
  virtual rtl::TStrings& ReportLines() = 0;
};

// Appends the 31 lines of the report to lines, as TOSReportWriter::WriteReport does.
void WriteOSReport(rtl::TStrings& lines);
