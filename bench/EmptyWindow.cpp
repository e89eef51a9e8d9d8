// The floors for the benchmark: the demo's window (class, icons, size, place)
// and nothing in it;
// built with WITH_TEXT_BOX, the same window with only a text box like the
// demo's, given the demo's 31 lines in one call: what the platform itself
// charges for showing that text, before any report work.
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
  // The benchmark runs the 64-bit demo, which is not under WOW64.
  SetWindowTextA(memo, Joined(Wine7Report(false)).c_str());
  SetFocus(memo);
}
#endif
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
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
