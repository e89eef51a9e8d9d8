// Looks at the program from outside, as an automation tool would: another
// process on the same desktop, using only what user32 offers any process.
#pragma once

#include <windows.h>

#include <string>

namespace automation {

// Waits (polling, with a time-out) for a top-level window of the class and
// title; visibleOnly skips hidden ones. nullptr when none came in time.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, bool visibleOnly,
                   DWORD timeoutMs = 20000);
// Polls every intervalMs until the predicate holds; false on time-out.
template <class Predicate>
bool WaitUntil(Predicate done, DWORD timeoutMs = 20000, DWORD intervalMs = 20) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(intervalMs);
  }
}

std::string ToUtf8(const std::wstring& text);
std::wstring WindowText(HWND window);  // WM_GETTEXT, so it works across processes
std::wstring ClassName(HWND window);
HWND FindChild(HWND parent, const wchar_t* className);
// The message box's text (its static control) and a press of its OK button.
std::wstring MessageBoxText(HWND box);
void PressOk(HWND box);

// The program, started as a shortcut or a shell would start it.
class Process {
 public:
  Process(const std::wstring& exe, WORD showWindow);
  ~Process();  // closes the window when open, then ends the process
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  DWORD Id() const { return info_.dwProcessId; }
  // Asks the main window to close and waits for the process to end.
  bool CloseAndWait(HWND main, DWORD timeoutMs = 20000);
  bool Exited(DWORD* code) const;

 private:
  PROCESS_INFORMATION info_ = {};
};

// A top-level window of this process with the given class and title.
HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title,
                          bool visibleOnly, DWORD timeoutMs = 20000);

}  // namespace automation
