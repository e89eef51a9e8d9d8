/*
 * Wraps user32 windows in application, form and memo objects. The application object registers the
 * window class and publishes itself through a file-level pointer, so it must exist before a form
 * or memo is built. Messages enter at a static procedure, which finds the form in the window's
 * user data and hands them to its Dispatch. Text added to a memo gathers in a string until the
 * form shows or someone reads it, then reaches the edit control in one step. Exceptions from
 * message handling and from OnCreate end in the error box.
 */
#include "rtl/Forms.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <algorithm>

#include <zorvik/rtl/SysUtils.h>

#include "app/Phases.h"

namespace rtl {
namespace {

constexpr const char* kFormClass = "TZorvikForm";
constexpr int kDesignDpi = 96;
constexpr int kMemoId = 1;

// Set by the TApplication constructor and cleared by its destructor. Application() dereferences it
// without a test, so its callers need a live application object.
TApplication* current = nullptr;

}  // namespace

void DestroyWindowHandle(HWnd window) {
  // A child window dies with its parent, so a memo's handle may already be dead when its owner
  // releases it.
  if (IsWindow(window)) DestroyWindow(window);
}
void DeleteFontHandle(HFont font) { DeleteObject(font); }
void DestroyIconHandle(HIcon icon) { DestroyIcon(icon); }

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A reading of zero or less falls back to 96, which leaves sizes unscaled.
  return dpi > 0 ? dpi : kDesignDpi;
}

// MulDiv keeps a 64-bit product and rounds to the nearest: 13 at 120 dpi is 16.25, so 16; at 144
// dpi it is 19.5, so 20.
int ScaleFrom96(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

FontHandle CreateScaledFont(const TFontSpec& spec, int dpi) {
  // A negative height asks for the character height, without internal leading.
  const DWORD pitch = spec.fixedPitch ? (FIXED_PITCH | FF_MODERN) : DEFAULT_PITCH;
  return FontHandle(CreateFontA(-ScaleFrom96(spec.heightAt96, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                                FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitch, spec.face));
}

std::string ErrorDisplayText(const std::string& message) {
  // The cast makes bytes from 128 up count as coming after "." even where char is signed. Letters,
  // digits and "?" get the stop; "!", ")" and "." itself do not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

// ---- TMemo

TMemo::TMemo(TForm& parent, const TFontSpec& font)
    : parent_(parent), font_(CreateScaledFont(font, parent.Dpi())) {
  // Word wrap: no ES_AUTOHSCROLL and no horizontal scroll bar.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE |
                      ES_AUTOVSCROLL | ES_READONLY;
  // Created with no size: SetClientControl below stretches it over the client area. For a child
  // window the menu argument carries the control's number.
  window_ = WindowHandle(CreateWindowExA(
      WS_EX_CLIENTEDGE, "EDIT", "", style, 0, 0, 0, 0, parent.Handle(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)), Application().Instance(), nullptr));
  if (!window_.Get()) throw Exception("cannot create the text box");
  SendMessageA(window_.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  // Comes last, because the form reads Handle() here and window_ must be set by then.
  parent.SetClientControl(*this);
}

std::string TMemo::Text() const {
  // Lines still waiting in pending_ belong to the text, so Count and Get see them even while the
  // form is hidden.
  Flush();
  const int length = GetWindowTextLengthA(window_.Get());
  // One character more for the NUL that GetWindowTextA writes. The resize then cuts to the number
  // really copied, since the length call may report more than there is.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window_.Get(), text.data(), length + 1)));
  return text;
}

void TMemo::Add(const std::string& line) {
  pending_ += line;
  pending_ += "\r\n";
  if (IsWindowVisible(parent_.Handle())) Flush();
}

void TMemo::Flush() const {
  if (pending_.empty()) return;
  // Appended at the end (EM_REPLACESEL is not refused by ES_READONLY), with the
  // caret and the view left where they were: a reader stays at the top while
  // lines arrive below.
  HWND edit = window_.Get();
  // Positions come back through pointers because the message's return value has only 16 bits for
  // each.
  DWORD selStart = 0;
  DWORD selEnd = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
               reinterpret_cast<LPARAM>(&selEnd));
  const LRESULT firstVisible = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthA(edit));
  // An empty selection at the very end turns the replacement below into an append.
  SendMessageA(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
  pending_.clear();
  SendMessageA(edit, EM_SETSEL, selStart, static_cast<LPARAM>(selEnd));
  const LRESULT moved = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0) - firstVisible;
  if (moved != 0) SendMessageA(edit, EM_LINESCROLL, 0, -moved);
}

// Walks the text from one CR LF to the next. "a", an empty line and "b" make 8 characters; the
// search resumes at 3, 5 and 8, so the count is 3 and the final CR LF opens no further line. An
// added line that itself holds CR LF counts as several.
int TMemo::Count() const {
  const std::string text = Text();
  int count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const auto next = text.find("\r\n", at);
    at = next == std::string::npos ? text.size() : next + 2;
  }
  return count;
}

// The same walk as Count, over a fresh copy of the whole text, so reading every line this way
// costs a full copy each time. A negative index matches no line and ends in the exception, as does
// one equal to Count().
std::string TMemo::Get(int index) const {
  const std::string text = Text();
  std::size_t at = 0;
  for (int i = 0; at < text.size(); ++i) {
    const auto next = text.find("\r\n", at);
    const auto end = next == std::string::npos ? text.size() : next;
    if (i == index) return text.substr(at, end - at);
    at = next == std::string::npos ? text.size() : next + 2;
  }
  throw Exception("List index out of bounds (" + IntToStr(index) + ")");
}

// ---- TForm

struct FormWindowProc {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This message brings the form pointer given to CreateWindowExA. Messages sent before it find
    // no user data and get the default handling.
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    // No C++ exception may unwind through Windows.
    try {
      return form->Dispatch(window, message, wParam, lParam);
    } catch (const std::exception& error) {
      Application().ShowException(error);
    } catch (...) {
      Application().ShowMessageText("Unknown error");
    }
    // Reached only after an exception was shown: Windows still needs a result for the message.
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

TForm::TForm(const TFormSpec& spec) : dpi_(ScreenDpi()), font_(CreateScaledFont(spec.font, dpi_)) {
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  int width = spec.width;
  int height = spec.height;
  // At 96 dpi the stored outer size is used as it is; the client size matters only at other
  // densities.
  if (dpi_ != kDesignDpi) {
    // At another density the client area scales; the frame is the system's.
    RECT frame = {0, 0, ScaleFrom96(spec.clientWidth, dpi_), ScaleFrom96(spec.clientHeight, dpi_)};
    // Grows the client rectangle outwards by the frame, which makes left and top negative; hence
    // the subtractions below.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
  }
  // Centred on the primary screen, never off its top or left edge.
  const int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  const int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  window_ = WindowHandle(CreateWindowExA(0, kFormClass, spec.caption, style, left, top, width,
                                         height, nullptr, nullptr, Application().Instance(), this));
  if (!window_.Get()) throw Exception("cannot create the window");
}

TForm::~TForm() {
  // The members are destroyed after this body, and destroying window_ sends more messages. With
  // the user data cleared they get default handling instead of reaching a half-destroyed form.
  // After a normal close window_ is already empty.
  if (window_.Get()) SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
}

void TForm::SetCaption(const std::string& caption) {
  SetWindowTextA(window_.Get(), caption.c_str());
}

void TForm::SetClientControl(const TMemo& memo) {
  client_ = memo.Handle();
  memo_ = &memo;
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  RECT client;
  GetClientRect(window_.Get(), &client);
  OnSize(client.right, client.bottom);
}

void TForm::DoCreate() {
  // Calling an empty std::function would throw, so a form without a handler is passed over.
  if (OnCreate) OnCreate(*this);
}

void TForm::OnSize(int width, int height) {
  // Size messages can arrive before a memo is attached, and after it is gone.
  if (client_) MoveWindow(client_, 0, 0, width, height, TRUE);
}

// Also runs while CreateWindowExA is still inside the constructor, when window_ is not yet set,
// and after WM_NCDESTROY has emptied it. That is why the default handling uses the window
// argument, not window_.
std::intptr_t TForm::Dispatch(HWnd window, unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_GETFONT:
      // The form's own font, as a dialog answers with its font.
      return reinterpret_cast<LRESULT>(font_.Get());
    case WM_SHOWWINDOW:
      // Sent before the window appears, however it is shown.
      if (wParam != 0 && memo_ != nullptr) memo_->Flush();
      break;
    case WM_SETFOCUS:
      if (client_) SetFocus(client_);
      return 0;
    case WM_CTLCOLORSTATIC:
      // A read-only edit asks for static colours; it keeps the window's.
      if (reinterpret_cast<HWND>(lParam) == client_) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        // The system owns this brush, so nobody deletes it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_DESTROY:
      // Closing the main form ends the message loop; closing another form leaves it running.
      if (current != nullptr && current->IsMain(*this)) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // Windows has destroyed the window: nothing left to release.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      // Release, not Reset: Reset would call the destroy function for a window already on its way
      // out.
      window_.Release();
      client_ = nullptr;
      memo_ = nullptr;
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---- TApplication

TApplication::TApplication(HInstance instance) : instance_(instance) {
  current = this;
  // The manifest asks for Common Controls 6, whose users must call this (on XP
  // the controls may otherwise not be created); it exists since Windows 95.
  InitCommonControls();
  // Loaded without LR_SHARED, so these icons are ours to destroy. If loading fails the handle is
  // null and Windows shows its default icon.
  icon_ = IconHandle(
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), 0)));
  smallIcon_ = IconHandle(
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), 0)));
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &FormWindowProc::Proc;
  windowClass.hInstance = instance;
  // The application's icon, in the title bar and on the taskbar.
  windowClass.hIcon = icon_.Get();
  windowClass.hIconSm = smallIcon_.Get();
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A class brush given as a system colour needs the colour's index plus one, so that index 0
  // differs from no brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kFormClass;
  if (!RegisterClassExA(&windowClass)) throw Exception("cannot register the window class");
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
  // A class cannot be unregistered while a window of it exists, so the forms go first, last to
  // first, with the main form at the end.
  UnregisterClassA(kFormClass, instance_);
  if (current == this) current = nullptr;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  TForm& created = *form;
  // Owned before OnCreate runs, so IsMain already answers correctly there and a failing handler
  // leaves the form in place. Growth of the vector moves only the pointers; references from
  // CreateForm stay valid.
  forms_.push_back(std::move(form));
  try {
    created.DoCreate();
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowMessageText("Unknown error");
  }
}

void TApplication::Run(int showCommand) {
  if (forms_.empty()) return;
  const HWND main = forms_.front()->Handle();
  // A shortcut set to run maximised, or minimised without activation, is
  // honoured; every other show command opens the window normally.
  int show = SW_SHOWNORMAL;
  if (showCommand == SW_SHOWMAXIMIZED || showCommand == SW_SHOWMINNOACTIVE) show = showCommand;
  // Up to here the window is hidden; showing it sends WM_SHOWWINDOW, which flushes the memo.
  ShowWindow(main, show);
  PhaseMark(pmShown);
  // Paints at once instead of when the queue runs dry, so the mark below falls after the first
  // painting.
  UpdateWindow(main);
  PhaseMark(pmPainted);
  MSG message;
  // WM_QUIT gives 0 and a failure gives -1; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void TApplication::ShowException(const std::exception& error) const {
  ShowMessageText(error.what());
}

void TApplication::ShowMessageText(const std::string& message) const {
  ShowErrorBox(title_, message);
}

void ShowErrorBox(const std::string& caption, const std::string& message) {
  // With no owner window, MB_TASKMODAL is what disables the thread's other top-level windows.
  // Nothing here needs the application object.
  MessageBoxA(nullptr, ErrorDisplayText(message).c_str(), caption.c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

TApplication& Application() { return *current; }

}  // namespace rtl
