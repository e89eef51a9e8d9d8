// The demo's one form: a text box that shows the report.
#pragma once

#include <zorvik/Report.h>
#include "rtl/Forms.h"

class TForm1 final : public rtl::TForm, public TOSReportWriter {
 public:
  TForm1();

  rtl::TMemo Memo1;

  void FormCreate(rtl::TForm& sender);

 protected:
  rtl::TStrings& ReportLines() override { return Memo1; }
};
