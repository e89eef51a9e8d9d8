// The real program under Wine, looked at from outside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gui/Automation.h"
#include "tests/gui/Wine7Report.h"

namespace {

using automation::Process;
using automation::ToUtf8;
using automation::WaitUntil;

constexpr const wchar_t* kFormClass = L"TZorvikForm";
constexpr const wchar_t* kTitle = L"Zorvik Demo";
// The desktop has to have exactly this size, because the expected positions are worked out from
// it. A window of 481 by 376 is centred at (1024 - 481) / 2 = 271 and (768 - 376) / 2 = 196.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

std::wstring Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives an empty string, which the tests refuse with a message before they
  // start anything.
  if (value == nullptr) return std::wstring();
  std::string text = value;
  return std::wstring(text.begin(), text.end());
}

// The window tests run the programs of their own build, in a 64-bit prefix:
// a 32-bit program there runs under WOW64.
const std::vector<std::string> kWine7Report = Wine7Report(sizeof(void*) == 4);

RECT WindowRect(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return r;
}

RECT ClientOnScreen(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  // A RECT is laid out as two POINTs, so both corners are converted in one call; the null target
  // stands for the screen.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A registry value set for one test and put back afterwards.
class ScopedRegistryValue {
 public:
  ScopedRegistryValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type,
                      const void* data, DWORD size)
      : name_(name) {
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    // Goes in as the capacity of old_ and comes back as the number of bytes read, which the
    // destructor needs to write the same data again. The old value has to be read before the new
    // one replaces it.
    DWORD oldSize = sizeof old_;
    had_ = RegQueryValueExW(key_, name, nullptr, &oldType_, old_, &oldSize) == ERROR_SUCCESS;
    oldSize_ = oldSize;
    RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size);
  }
  ~ScopedRegistryValue() {
    if (had_) {
      RegSetValueExW(key_, name_, 0, oldType_, old_, oldSize_);
    } else {
      // A value that was not there before is removed again, not left behind empty.
      RegDeleteValueW(key_, name_);
    }
    RegCloseKey(key_);
  }

 private:
  // Only the pointer is kept, so the name has to live as long as this object; the tests pass
  // literals.
  const wchar_t* name_;
  HKEY key_ = nullptr;
  bool had_ = false;
  DWORD oldType_ = 0;
  BYTE old_[512] = {};
  DWORD oldSize_ = 0;
};

// The demo started with a show command, and its main window once visible.
struct Started {
  explicit Started(const std::wstring& exe, WORD show = SW_SHOWNORMAL)
      : process(exe, show),
        main(automation::WaitForProcessWindow(process.Id(), kFormClass, nullptr, true)),
        memo(main ? automation::FindChild(main, L"Edit") : nullptr) {}
  // Members are initialised in this order: main needs the process id and memo needs main. With no
  // window in time both are null, so a test that asserts memo has covered main as well. When a
  // test stops early, the destructor of process ends the program.
  Process process;
  HWND main;
  HWND memo;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = Env("ZORVIK_DEMO");
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_FALSE(demo_.empty()) << "ZORVIK_DEMO names the program";
  }
  std::wstring demo_;
};

TEST_F(Window, OpensCentredWithTitleFrameIconAndTheWholeReport) {
  Started app(demo_);
  ASSERT_TRUE(app.process.Started());
  ASSERT_NE(app.main, nullptr) << "no visible window";
  ASSERT_NE(app.memo, nullptr) << "no text box";

  EXPECT_EQ(ToUtf8(automation::WindowText(app.main)), "Zorvik Demo");
  // Hidden windows count here too. The time-out is 0 because nothing is expected to come.
  EXPECT_EQ(automation::WaitForWindow(nullptr, L"Form1", false, 0), nullptr);

  const RECT r = WindowRect(app.main);
  EXPECT_EQ(r.right - r.left, 481);
  EXPECT_EQ(r.bottom - r.top, 376);
  EXPECT_EQ(r.left, (kScreenWidth - 481) / 2);
  EXPECT_EQ(r.top, (kScreenHeight - 376) / 2);

  const LONG style = GetWindowLongW(app.main, GWL_STYLE);
  for (const LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX}) {
    // Compared with the whole mask because WS_CAPTION is made of two bits, and a test for nonzero
    // would accept either of them alone.
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  EXPECT_FALSE(IsZoomed(app.main));
  EXPECT_FALSE(IsIconic(app.main));

  EXPECT_TRUE(SameRect(WindowRect(app.memo), ClientOnScreen(app.main))) << "memo fills client";
  const LONG memoStyle = GetWindowLongW(app.memo, GWL_STYLE);
  EXPECT_TRUE(memoStyle & ES_MULTILINE);
  EXPECT_TRUE(memoStyle & ES_READONLY);
  EXPECT_TRUE(memoStyle & WS_VSCROLL);
  EXPECT_FALSE(memoStyle & WS_HSCROLL);
  EXPECT_FALSE(memoStyle & ES_AUTOHSCROLL) << "word wrap";
  // GW_CHILD gives the child at the top of the Z order, which is where the tab order starts.
  EXPECT_EQ(GetWindow(app.main, GW_CHILD), app.memo) << "first in tab order";
  EXPECT_TRUE(WaitUntil(
      [&] {
        // The focus belongs to a thread of another process, where GetFocus cannot see it. It may
        // also arrive a little after the window shows, hence the polling.
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(app.main, nullptr), &info) &&
               info.hwndFocus == app.memo;
      },
      5000))
      << "memo focused";

  EXPECT_EQ(ToUtf8(automation::WindowText(app.memo)), Joined(kWine7Report));
  // A reader starts at the top: the report's first line is the top row in
  // view, and the caret stands before it.
  EXPECT_EQ(SendMessageW(app.memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // The result packs the start of the selection in the low word and the end in the high word, so 0
  // means that both are at the first character.
  EXPECT_EQ(SendMessageW(app.memo, EM_GETSEL, 0, 0), 0) << "caret at the start, nothing selected";

  ASSERT_TRUE(app.process.CloseAndWait(app.main)) << "closing the window ends the program";
  // Starts at 1 so that a code which was never written cannot pass for success.
  DWORD code = 1;
  EXPECT_TRUE(app.process.Exited(&code));
  EXPECT_EQ(code, 0u);
}

TEST_F(Window, MemoFollowsResizeAndWrapsLongLines) {
  Started app(demo_);
  ASSERT_NE(app.memo, nullptr);
  // Counts rows as wrapped on screen, not lines of text, which is what makes wrapping measurable
  // from outside.
  const LRESULT rowsWide = SendMessageW(app.memo, EM_GETLINECOUNT, 0, 0);
  EXPECT_GE(rowsWide, 31 + 1);  // 31 lines and the empty row after the last break

  SetWindowPos(app.main, nullptr, 10, 10, 250, 300, SWP_NOZORDER);
  // Rows are counted only after the memo has taken its new width, or the old wrapping might still
  // be measured.
  EXPECT_TRUE(WaitUntil([&] { return SameRect(WindowRect(app.memo), ClientOnScreen(app.main)); }))
      << "memo follows the smaller window";
  EXPECT_GT(SendMessageW(app.memo, EM_GETLINECOUNT, 0, 0), rowsWide) << "long lines wrap";
  EXPECT_FALSE(GetWindowLongW(app.memo, GWL_STYLE) & WS_HSCROLL);

  SetWindowPos(app.main, nullptr, 0, 0, 900, 700, SWP_NOZORDER);
  EXPECT_TRUE(WaitUntil([&] { return SameRect(WindowRect(app.memo), ClientOnScreen(app.main)); }))
      << "memo follows the larger window";
  EXPECT_EQ(ToUtf8(automation::WindowText(app.memo)), Joined(kWine7Report));
}

TEST_F(Window, TypingPastingAndCuttingChangeNothing) {
  Started app(demo_);
  ASSERT_NE(app.memo, nullptr);
  const std::wstring before = automation::WindowText(app.memo);

  // Backspace and Enter arrive as characters like the letters do; Delete produces none and needs
  // the key message that follows.
  for (const wchar_t c : std::wstring(L"typed\b\r")) PostMessageW(app.memo, WM_CHAR, c, 0);
  PostMessageW(app.memo, WM_KEYDOWN, VK_DELETE, 0);
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    const wchar_t pasted[] = L"pasted";
    // The clipboard takes only movable memory, and owns it after SetClipboardData, so it is not
    // freed here. The size includes the NUL that ends the text.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
    std::memcpy(GlobalLock(memory), pasted, sizeof pasted);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
  }
  // With everything selected, a paste, cut or clear that got through would change the whole text
  // and could not be missed.
  SendMessageW(app.memo, EM_SETSEL, 0, -1);
  SendMessageW(app.memo, WM_PASTE, 0, 0);
  SendMessageW(app.memo, WM_CUT, 0, 0);
  SendMessageW(app.memo, WM_CLEAR, 0, 0);
  SendMessageW(app.memo, WM_NULL, 0, 0);  // the posted keys are handled by now

  EXPECT_EQ(automation::WindowText(app.memo), before);
}

TEST_F(Window, ShowCommandOfTheFirstShow) {
  struct Case {
    WORD show;
    bool maximised;
    bool minimised;
  } cases[] = {
      {SW_SHOWMAXIMIZED, true, false}, {SW_SHOWMINNOACTIVE, false, true},
      {SW_SHOWNORMAL, false, false},   {SW_SHOWDEFAULT, false, false},
      {SW_HIDE, false, false},
  };
  // Started waits for a visible window, so SW_HIDE passes only if the program shows itself all the
  // same. A minimised window still counts as visible and is found as well.
  for (const Case& c : cases) {
    Started app(demo_, c.show);
    ASSERT_NE(app.main, nullptr) << "show " << c.show;
    EXPECT_TRUE(WaitUntil([&] { return IsZoomed(app.main) == (c.maximised ? TRUE : FALSE); }, 3000))
        << "show " << c.show;
    EXPECT_EQ(IsIconic(app.main) != FALSE, c.minimised) << "show " << c.show;
    if (!c.maximised && !c.minimised) {
      const RECT r = WindowRect(app.main);
      EXPECT_EQ(r.left, (kScreenWidth - 481) / 2) << "show " << c.show;
      EXPECT_EQ(r.top, (kScreenHeight - 376) / 2) << "show " << c.show;
    }
    // Restoring has to lead to 481 by 376 from each state, which shows that a maximised or
    // minimised start kept the normal size.
    ShowWindow(app.main, SW_RESTORE);
    EXPECT_TRUE(WaitUntil(
        [&] {
          const RECT r = WindowRect(app.main);
          return r.right - r.left == 481 && r.bottom - r.top == 376;
        },
        3000))
        << "restores to its normal size, show " << c.show;
    EXPECT_TRUE(app.process.CloseAndWait(app.main)) << "show " << c.show;
  }
}

TEST_F(Window, ScalesWithScreenDensity) {
  const DWORD dpi = 144;
  // Set before the program starts, and declared before app so that the program has ended when the
  // old value is put back.
  ScopedRegistryValue logPixels(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels",
                                REG_DWORD, &dpi, sizeof dpi);
  Started app(demo_);
  ASSERT_NE(app.main, nullptr);
  RECT client;
  GetClientRect(app.main, &client);
  // 144 dpi is 1.5 times the usual 96, so these are about 465 by 338 scaled up; the tolerance of 1
  // allows for rounding.
  EXPECT_NEAR(client.right, 697, 1);
  EXPECT_NEAR(client.bottom, 507, 1);
  const RECT r = WindowRect(app.main);
  // Worked out from the actual size, since the frame does not have to grow by the same factor as
  // the client area.
  EXPECT_EQ(r.left, (kScreenWidth - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, (kScreenHeight - (r.bottom - r.top)) / 2);
  EXPECT_TRUE(SameRect(WindowRect(app.memo), ClientOnScreen(app.main)));
  EXPECT_EQ(ToUtf8(automation::WindowText(app.memo)), Joined(kWine7Report));
}

// Error box first, with the main window not yet shown; then the window with
// the lines written before the failure.
void ExpectErrorThenPartialReport(const std::wstring& exe, const std::string& message,
                                  std::size_t lines) {
  ASSERT_FALSE(exe.empty());
  Process process(exe, SW_SHOWNORMAL);
  // Message boxes are dialogs, and #32770 is the window class of dialogs.
  HWND box = automation::WaitForProcessWindow(process.Id(), L"#32770", kTitle, true);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(ToUtf8(automation::MessageBoxText(box)), message);
  // Looks for hidden windows as well and hardly waits, because the form has to exist already while
  // the box is open.
  HWND hidden = automation::WaitForProcessWindow(process.Id(), kFormClass, nullptr, false, 0);
  ASSERT_NE(hidden, nullptr) << "the form exists while the box is up";
  EXPECT_FALSE(IsWindowVisible(hidden));
  automation::PressOk(box);

  HWND main = automation::WaitForProcessWindow(process.Id(), kFormClass, kTitle, true);
  ASSERT_NE(main, nullptr) << "the window opens after the box";
  // Takes the first lines of the full report, so lines must not exceed its length. With 7 the text
  // ends after IsMediaCenter, with 4 after IsWinNT.
  const std::vector<std::string> expected(kWine7Report.begin(), kWine7Report.begin() + lines);
  EXPECT_EQ(ToUtf8(automation::WindowText(automation::FindChild(main, L"Edit"))), Joined(expected));
  EXPECT_TRUE(process.CloseAndWait(main));
}

TEST(Failure, Wow64QueryFailing) {
  // The message ends in a letter and is shown with a full stop added; the one in the next test
  // ends in a quotation mark and gets none.
  ExpectErrorThenPartialReport(Env("ZORVIK_WOW64_FAULT"), "Bad process handle.", 7);
}

TEST(Failure, NumericProductTypeWithoutExtendedRecord) {
  // A number where text is expected makes the read fail on the type, the same error that the
  // fuzzer accepts after 4 lines. Here the message is compared in UTF-8, so é takes two bytes.
  const DWORD numeric = 1;
  ScopedRegistryValue productType(HKEY_LOCAL_MACHINE,
                                  L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                                  L"ProductType", REG_DWORD, &numeric, sizeof numeric);
  ExpectErrorThenPartialReport(Env("ZORVIK_REGISTRY_FAULT"),
                               "Type de donn\xC3\xA9"
                               "es incorrect pour 'ProductType'",
                               4);
}

}  // namespace

int main(int argc, char** argv) {
  // Coordinates in physical pixels, as the DPI-aware program sees them.
  SetProcessDPIAware();
  ::testing::InitGoogleTest(&argc, argv);
  // Failed checks give a nonzero result, which becomes the exit code.
  return RUN_ALL_TESTS();
}
