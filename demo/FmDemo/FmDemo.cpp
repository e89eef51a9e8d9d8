/*
 * Builds the form and its memo, then lets the creation event set the caption and write the report
 * into Memo1.
 */
#include "FmDemo/FmDemo.h"

#include "app/Phases.h"

namespace {

// The form as stored: sizes at 96 pixels per inch.
constexpr rtl::TFormSpec kForm1 = {
    "Form1", 481, 376, 465, 338, {"MS Sans Serif", 11, false},
};
constexpr rtl::TFontSpec kMemo1Font = {"Courier New", 12, true};

}  // namespace

TForm1::TForm1() : rtl::TForm(kForm1), Memo1(*this, kMemo1Font) {
  OnCreate = [this](rtl::TForm& sender) { FormCreate(sender); };
}

void TForm1::FormCreate(rtl::TForm&) {
  PhaseMark(pmFormCreate);
  // The title must be set before CreateForm, as RunZorvikDemo does, to appear here.
  SetCaption(rtl::Application().Title());
  WriteReport();
  PhaseMark(pmReportWritten);
}
