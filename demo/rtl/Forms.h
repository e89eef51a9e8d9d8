// Windows only: the application object, the form, the memo and the error
// display, over user32. No <windows.h> here: handles are forward-declared.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zorvik/rtl/Classes.h>

struct HWND__;
struct HFONT__;
struct HICON__;
struct HINSTANCE__;

namespace rtl {

using HWnd = HWND__*;
using HFont = HFONT__*;
using HIcon = HICON__*;
using HInstance = HINSTANCE__*;

// Move-only owner of one handle, released by Free.
template <class H, void (*Free)(H)>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(H handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  H Get() const { return handle_; }
  // Gives up ownership, for a handle that something else has already freed.
  H Release() {
    H handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void Reset() {
    if (handle_ != nullptr) Free(handle_);
    handle_ = nullptr;
  }

 private:
  H handle_ = nullptr;
};

void DestroyWindowHandle(HWnd window);
void DeleteFontHandle(HFont font);
void DestroyIconHandle(HIcon icon);
using WindowHandle = UniqueHandle<HWnd, DestroyWindowHandle>;
using FontHandle = UniqueHandle<HFont, DeleteFontHandle>;
using IconHandle = UniqueHandle<HIcon, DestroyIconHandle>;

// A font as a form stores it: face, character height in pixels at 96 pixels
// per inch, and whether it must be fixed-pitch.
struct TFontSpec {
  const char* face;
  int heightAt96;
  bool fixedPitch;
};

// The screen's pixels per inch (LOGPIXELSY).
int ScreenDpi();
// The stored font scaled to the density: a character height of
// heightAt96 * dpi / 96 pixels, default character set, normal weight.
FontHandle CreateScaledFont(const TFontSpec& spec, int dpi);
// The value scaled from 96 pixels per inch to dpi, rounded.
int ScaleFrom96(int value, int dpi);

class TForm;

// A multi-line, read-only, word-wrapping text box with a vertical scroll bar.
// Its lines are its text, each followed by CR LF.
class TMemo final : public TStrings {
 public:
  TMemo(TForm& parent, const TFontSpec& font);

  void Add(const std::string& line) override;
  int Count() const override;
  std::string Get(int index) const override;

  HWnd Handle() const { return window_.Get(); }
  // Puts the lines added while the form was hidden into the text box: its form does so before
  // it is shown, and every read does.
  void Flush() const;

 private:
  std::string Text() const;

  TForm& parent_;
  FontHandle font_;  // outlives the window that draws with it
  WindowHandle window_;
  // Lines added while no one could see them, each with its CR LF: one edit for them all, not one
  // a line, each of which lays the text out again.
  mutable std::string pending_;
};

// What a form stores and applies when it is created.
struct TFormSpec {
  const char* caption;
  int width;  // outer size at 96 pixels per inch
  int height;
  int clientWidth;  // client size at 96 pixels per inch
  int clientHeight;
  TFontSpec font;
};

// A top-level window: sizeable frame, system menu, minimise and maximise
// buttons, button-face background; centred on the primary screen.
class TForm {
 public:
  explicit TForm(const TFormSpec& spec);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWnd Handle() const { return window_.Get(); }
  int Dpi() const { return dpi_; }
  void SetCaption(const std::string& caption);
  // The text box that fills the client area, follows resizes and takes focus.
  void SetClientControl(const TMemo& memo);

  std::function<void(TForm& sender)> OnCreate;

  // Runs OnCreate; its exceptions pass on to the caller.
  void DoCreate();

 private:
  friend struct FormWindowProc;
  std::intptr_t Dispatch(HWnd window, unsigned message, std::uintptr_t wParam,
                         std::intptr_t lParam);
  void OnSize(int width, int height);

  int dpi_;
  FontHandle font_;
  HWnd client_ = nullptr;
  const TMemo* memo_ = nullptr;
  WindowHandle window_;
};

class TApplication {
 public:
  explicit TApplication(HInstance instance);
  ~TApplication();

  void Initialize() {}
  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& Title() const { return title_; }

  // Builds the form, then runs its OnCreate; an exception leaving OnCreate
  // goes to the error display and creation goes on. The first form is main.
  template <class T>
  T& CreateForm() {
    auto form = std::make_unique<T>();
    T& created = *form;
    Adopt(std::move(form));
    return created;
  }
  // Shows the main form with the process's show command and processes
  // messages until it is closed.
  void Run(int showCommand);

  void ShowException(const std::exception& error) const;
  void ShowMessageText(const std::string& message) const;

  HInstance Instance() const { return instance_; }
  bool IsMain(const TForm& form) const { return !forms_.empty() && forms_.front().get() == &form; }

 private:
  void Adopt(std::unique_ptr<TForm> form);

  HInstance instance_;
  std::string title_;
  IconHandle icon_;  // the class's icons: released after the forms that show them
  IconHandle smallIcon_;
  std::vector<std::unique_ptr<TForm>> forms_;  // the first is the main form
};

// A modal error box: error icon, one OK button, the message as the error
// display words it.
void ShowErrorBox(const std::string& caption, const std::string& message);

// The application object in force (the one the main block made).
TApplication& Application();

// The text the error display shows: a full stop is added when the message is
// not empty and its last character comes after "." in code order.
std::string ErrorDisplayText(const std::string& message);

}  // namespace rtl
