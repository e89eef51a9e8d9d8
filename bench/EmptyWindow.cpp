// The floors for the benchmark: a window of the demo's size and nothing else;
// built with WITH_TEXT_BOX, the same window with only a text box like the
// demo's, given 31 lines of the report's shape in one call: what the
// platform itself charges for showing such text, before any report work.
#include <windows.h>

#include <cstdio>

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
  static char text[31 * 64];
  int length = 0;
  for (int line = 1; line <= 31; ++line)
    length += std::snprintf(text + length, sizeof text - length,
                            "Line %-17d : Windows version answer %02d\r\n", line, line);
  SetWindowTextA(memo, text);
  SetFocus(memo);
}
#endif
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = "TZorvikForm";
  RegisterClassA(&windowClass);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - 481) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - 376) / 2;
  HWND window = CreateWindowExA(0, "TZorvikForm", "Zorvik Demo", WS_OVERLAPPEDWINDOW, left, top,
                                481, 376, nullptr, nullptr, instance, nullptr);
#ifdef WITH_TEXT_BOX
  AddTextBox(window, instance);
#endif
  ShowWindow(window, showCommand);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
