/*
 * Finds top-level windows by polling, then reads, clicks and closes them through window messages,
 * which is how a test drives a program in another process. Both waiting functions share one
 * search, whose filters and result travel in a single record through the enumeration callback.
 * Process holds the handles of the started program until its destructor, which ends a program
 * still running, so its windows are of use only while that object lives.
 */
#include "tests/gui/Automation.h"

#include <vector>

namespace automation {
namespace {

// A null className or title matches every window. Visit writes only found.
struct Search {
  DWORD processId;  // 0: any
  const wchar_t* className;
  const wchar_t* title;
  bool visibleOnly;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // TRUE moves on to the next window and FALSE ends the enumeration, so the first match wins. The
  // title comes last because reading it sends messages that may have to wait for the other
  // program.
  if (search->processId != 0 && pid != search->processId) return TRUE;
  if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (search->className && ClassName(window) != search->className) return TRUE;
  if (search->title && WindowText(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

HWND Find(DWORD processId, const wchar_t* className, const wchar_t* title, bool visibleOnly,
          DWORD timeoutMs) {
  Search search = {processId, className, title, visibleOnly, nullptr};
  // The result can be ignored, since found stays null until a match. Even a timeoutMs of 0 gives
  // one look.
  WaitUntil(
      [&] {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeoutMs);
  return search.found;
}

}  // namespace

HWND WaitForWindow(const wchar_t* className, const wchar_t* title, bool visibleOnly,
                   DWORD timeoutMs) {
  return Find(0, className, title, visibleOnly, timeoutMs);
}

HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title,
                          bool visibleOnly, DWORD timeoutMs) {
  return Find(processId, className, title, visibleOnly, timeoutMs);
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The first call only measures, in bytes. As the length is passed in, no terminator is counted.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring WindowText(HWND window) {
  DWORD_PTR length = 0;
  // A window that hangs gives an empty text instead of blocking the test.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return std::wstring();
  }
  // One more than the length, for the NUL that WM_GETTEXT adds and copied leaves out.
  std::vector<wchar_t> buffer(length + 1);
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  return std::wstring(buffer.data(), copied);
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

HWND FindChild(HWND parent, const wchar_t* className) {
  return FindWindowExW(parent, nullptr, className, nullptr);
}

std::wstring MessageBoxText(HWND box) {
  // A message box's text is its static control with id 0xFFFF.
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? WindowText(text) : std::wstring();
}

void PressOk(HWND box) {
  HWND ok = GetDlgItem(box, IDOK);
  // Without an OK button the box itself gets the command that the button would have sent.
  SendMessageW(ok ? ok : box, ok ? BM_CLICK : WM_COMMAND, ok ? 0 : IDOK, 0);
}

Process::Process(const std::wstring& exe, WORD showWindow) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showWindow;
  // CreateProcessW may write to the command line, so it gets a string of its own; the quotes keep
  // a path with spaces in one piece.
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info_)) {
    // The null process handle is what Started and the destructor go by.
    info_ = {};
  }
}

Process::~Process() {
  if (!info_.hProcess) return;
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 99);
    // TerminateProcess returns before the process is gone, hence the second wait.
    WaitForSingleObject(info_.hProcess, 10000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

bool Process::CloseAndWait(HWND main, DWORD timeoutMs) {
  PostMessageW(main, WM_CLOSE, 0, 0);
  return WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool Process::Exited(DWORD* code) const {
  // The code is written only once the process has ended.
  return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0 &&
         GetExitCodeProcess(info_.hProcess, code);
}

}  // namespace automation
