// The floors for the benchmark: the demo's window (class, icons, size, place)
// and nothing in it;
// built with WITH_TEXT_BOX, the same window with only a text box like the
// demo's, given the demo's 31 lines in one call, after the Windows calls that
// the demo's answers make: what the platform itself charges for asking and
// showing that text, before any work of the demo's own.
#include <windows.h>

#ifdef WITH_TEXT_BOX
// After windows.h, which it builds on.
#include <commctrl.h>

#include "tests/gui/Wine7Report.h"
#endif

namespace {
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

#ifdef WITH_TEXT_BOX
// The calls that the demo's answers make on Windows 7, Wine's own default, where the demo makes
// them (its start-up asks the version, its report the rest), and nothing done with their answers.
// bench/floor_calls.py holds them to the demo's, as Wine's relay trace shows both.
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

void AskTheVersion() {
  OSVERSIONINFOA basic = {};
  basic.dwOSVersionInfoSize = sizeof basic;
  OSVERSIONINFOEXA extended = {};
  extended.dwOSVersionInfoSize = sizeof extended;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&basic);
  GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended));
#pragma GCC diagnostic pop
}

void AskTheRest() {
  GetSystemMetrics(SM_TABLETPC);
  GetSystemMetrics(SM_MEDIACENTER);
  BOOL wow64 = FALSE;
  if (const FARPROC function = GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process")) {
    reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(function))(GetCurrentProcess(),
                                                                          &wow64);
  }
}

void AddTextBox(HWND window, HINSTANCE instance) {
  RECT client;
  GetClientRect(window, &client);
  HWND memo =
      CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE |
                          ES_AUTOVSCROLL | ES_READONLY,
                      0, 0, client.right, client.bottom, window, nullptr, instance, nullptr);
  HFONT font =
      CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE, "Courier New");
  SendMessageA(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  AskTheRest();
  // The benchmark runs the 64-bit demo, which is not under WOW64.
  SetWindowTextA(memo, Joined(Wine7Report(false)).c_str());
  SetFocus(memo);
}
#endif
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
#ifdef WITH_TEXT_BOX
  AskTheVersion();
#endif
  // The demo's window class, its icons included.
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = instance;
  windowClass.hIcon =
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), 0));
  windowClass.hIconSm =
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = "TZorvikForm";
  RegisterClassExA(&windowClass);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - 481) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - 376) / 2;
  HWND window = CreateWindowExA(0, "TZorvikForm", "Zorvik Demo", WS_OVERLAPPEDWINDOW, left, top,
                                481, 376, nullptr, nullptr, instance, nullptr);
#ifdef WITH_TEXT_BOX
  InitCommonControls();  // as every program that uses Common Controls 6 must
  AddTextBox(window, instance);
#endif
  // Shown and painted before the first message is taken, as the demo does it.
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
