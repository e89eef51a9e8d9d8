// What cannot be read from another process under Wine: the fonts the form
// makes, and the text box's text as it is shown. And the wording of the error
// display.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FmDemo/FmDemo.h"
#include "rtl/Forms.h"
#include <zorvik/rtl/SysUtils.h>

namespace {

TEST(Fonts, ScaledToDensityAndFixedPitchForTheMemo) {
  struct Case {
    rtl::TFontSpec spec;
    int dpi;
    int height;
  } cases[] = {
      {{"Courier New", 12, true}, 96, 12},
      {{"Courier New", 12, true}, 144, 18},
      {{"MS Sans Serif", 11, false}, 96, 11},
      {{"MS Sans Serif", 11, false}, 144, 17},
  };
  for (const Case& c : cases) {
    rtl::FontHandle font = rtl::CreateScaledFont(c.spec, c.dpi);
    ASSERT_NE(font.Get(), nullptr);
    LOGFONTA logFont = {};
    ASSERT_EQ(GetObjectA(font.Get(), sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
    EXPECT_EQ(logFont.lfHeight, -c.height) << c.spec.face << " at " << c.dpi;
    EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
    EXPECT_FALSE(logFont.lfItalic || logFont.lfUnderline || logFont.lfStrikeOut);
    EXPECT_EQ(logFont.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(logFont.lfFaceName, c.spec.face);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Get());
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    if (c.spec.fixedPitch) {
      // The memo's face is scalable: it gets the height asked for exactly.
      EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, c.height) << c.spec.face;
      // The flag is named backwards: set means variable pitch.
      EXPECT_FALSE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "resolved to a fixed font";
      SIZE narrow = {}, wide = {};
      GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
      GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
      EXPECT_EQ(narrow.cx, wide.cx);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
}

LOGFONTA FontOf(HWND window) {
  LOGFONTA logFont = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), sizeof logFont,
             &logFont);
  return logFont;
}

// The stored properties as the form applies them, seen from inside the
// process where Wine lets fonts and class data be read.
TEST(Form1, ColourFontsAndTextBox) {
  rtl::TApplication application(GetModuleHandleA(nullptr));
  application.SetTitle("Zorvik Demo");
  TForm1& form = application.CreateForm<TForm1>();
  HWND main = form.Handle();
  EXPECT_EQ(GetClassLongPtrA(main, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  char caption[64] = {};
  GetWindowTextA(main, caption, sizeof caption);
  EXPECT_STREQ(caption, "Zorvik Demo");
  EXPECT_FALSE(IsWindowVisible(main)) << "shown only by Run";

  const LOGFONTA formFont = FontOf(main);
  EXPECT_STREQ(formFont.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(formFont.lfHeight, -rtl::ScaleFrom96(11, form.Dpi()));
  const LOGFONTA memoFont = FontOf(form.Memo1.Handle());
  EXPECT_STREQ(memoFont.lfFaceName, "Courier New") << "not the form's font";
  EXPECT_EQ(memoFont.lfHeight, -rtl::ScaleFrom96(12, form.Dpi()));

  EXPECT_EQ(form.Memo1.Count(), 31);
  EXPECT_EQ(form.Memo1.Get(0), "TOSInfo methods");
  EXPECT_EQ(form.Memo1.Get(30).substr(0, 25), "Win32ProductType       : ");
  try {
    form.Memo1.Get(31);
    ADD_FAILURE() << "no exception past the last line";
  } catch (const rtl::Exception& error) {
    EXPECT_EQ(error.Message(), "List index out of bounds (31)");
  }
}

// Lines written before the window shows go in at once, and are all there when it does, however
// it is shown; a line added once it shows is there at once. The caret and the view stay at the
// top either way.
TEST(Form1, TheReportIsInTheTextBoxWhenShownAndLaterLinesAtOnce) {
  rtl::TApplication application(GetModuleHandleA(nullptr));
  TForm1& form = application.CreateForm<TForm1>();
  HWND memo = form.Memo1.Handle();
  const auto text = [memo] {
    char buffer[4096] = {};
    GetWindowTextA(memo, buffer, sizeof buffer);
    return std::string(buffer);
  };
  ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
  const std::string shown = text();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 31);
  EXPECT_EQ(shown.substr(0, 17), "TOSInfo methods\r\n");
  form.Memo1.Add("one more");
  EXPECT_EQ(text(), shown + "one more\r\n");
  EXPECT_EQ(SendMessageA(memo, EM_GETSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  ShowWindow(form.Handle(), SW_HIDE);
}

TEST(ErrorDisplay, FullStopOnlyAfterCharactersBeyondIt) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Bad process handle", "Bad process handle."},
      {"Type de donn\xE9"
       "es incorrect pour 'ProductType'",
       "Type de donn\xE9"
       "es incorrect pour 'ProductType'"},
      {"", ""},
      {"Done.", "Done."},
      {"Why)", "Why)"},
      {"Stop!", "Stop!"},
      {"a,", "a,"},
      {"trailing ", "trailing "},
      {"slash/", "slash/."},
      {"digit 0", "digit 0."},
      {"accent \xE9", "accent \xE9."},
  };
  for (const Case& c : cases) EXPECT_EQ(rtl::ErrorDisplayText(c.message), c.shown);
}

}  // namespace
