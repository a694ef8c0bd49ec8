// The controls the toolbar's form is made of: labels and picture boxes of
// our own window classes, Windows' scroll bar and edit box, timers on the
// form's window, and the colour-count menu. The form (win32_form.cpp) makes
// them from its layout table and passes them the messages it gets for them.
#pragma once

#include "platform/toolkit.h"
#include "win32/win32_surface.h"
#include "win32/window_binding.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vulser::win32 {

inline constexpr wchar_t kLabelClass[] = L"tovrek-vulser.label";
inline constexpr wchar_t kPictureClass[] = L"tovrek-vulser.picture";

std::wstring WindowText(HWND hwnd);

// The window procedure of our own classes (the form, labels, pictures): it
// paints through OnPaint (no separate erase, so nothing flickers) and hands
// every other message to OnMessage, which returns false for the default
// handling. A window we make is bound to its object right after.
template <typename T>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = BoundObject<T>(hwnd);
  if (self != nullptr) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      self->OnPaint(dc, rc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    LRESULT result = 0;
    if (self->OnMessage(message, wParam, lParam, result)) return result;
    if (RefusedOrder(message)) return 0;
    if (message == WM_NCDESTROY) UnbindObject(hwnd);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A control of Windows' own class (the edit box, a scroll bar), subclassed
// the old way, with the procedure it had kept here (another program may set
// a window's properties, where other ways keep it), so that it takes no
// orders from other programs either.
class GuardedControl {
 public:
  explicit GuardedControl(HWND hwnd);
  virtual ~GuardedControl();
  GuardedControl(const GuardedControl&) = delete;
  GuardedControl& operator=(const GuardedControl&) = delete;
  HWND hwnd() const { return hwnd_; }

 protected:
  // A message for the control, before its own procedure: true when handled.
  virtual bool Intercept(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& /*result*/) { return false; }
  // The control's own procedure.
  LRESULT Pass(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(previous_, hwnd_, message, wParam, lParam);
  }

  HWND hwnd_;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC previous_ = nullptr;
};

class Win32Label final : public platform::Label {
 public:
  // `formEnded` is the form's: once it has ended, no press counts.
  Win32Label(const bool& formEnded, const platform::ControlLayout& layout, Colour parentBack)
      : formEnded_(formEnded), layout_(layout), back_(layout.backColour), parentBack_(parentBack),
        border_(layout.border) {}
  void SetBackColour(Colour colour) override;
  Colour BackColour() const override { return back_; }
  void SetBorder(bool singleLine) override;
  bool Border() const override { return border_; }

  void OnPaint(HDC dc, const RECT& rc);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  HWND hwnd = nullptr;

 private:
  void Pressed(platform::MouseButton button);
  void Released(platform::MouseButton button, LPARAM where);

  const bool& formEnded_;
  platform::ControlLayout layout_;
  Colour back_, parentBack_;
  bool border_;
  bool pressed_ = false;
};

// A picture box: its back colour until something draws on its surface.
struct Win32Picture {
  Colour back;
  std::unique_ptr<Win32Surface> surface;
  platform::Pointer pointer = platform::Pointer::Default;
  HWND hwnd = nullptr;

  void OnPaint(HDC dc, const RECT& rc);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

class Win32ScrollBar final : public platform::ScrollBar, public GuardedControl {
 public:
  explicit Win32ScrollBar(HWND hwnd);
  int Value() const override { return value_; }
  bool SetValue(int value) override;
  void SetVisible(bool visible) override;
  bool Visible() const override;

  // WM_HSCROLL's codes and thumb position.
  void OnScroll(WORD code, WORD thumb);

 private:
  int value_ = 0;
};

// The text line: an edit box, subclassed so that the key handler sees each
// typed character first.
class Win32TextBox final : public platform::TextBox, public GuardedControl {
 public:
  Win32TextBox(HWND hwnd, const platform::ControlLayout& layout);
  ~Win32TextBox() override;
  std::string Text() const override;
  void SetText(const std::string& text) override;

  // WM_CTLCOLOREDIT: sets the box's colours on `dc`, gives its brush.
  HBRUSH Colours(HDC dc);
  void TakeKeyboard() { SetFocus(hwnd()); }

 private:
  bool Intercept(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  Colour fore_, back_;
  HBRUSH brush_;
};

// A timer on the form's window; the form passes on its WM_TIMER.
class Win32Timer final : public platform::Timer {
 public:
  Win32Timer(HWND form, UINT_PTR id, int intervalMs) : form_(form), id_(id), interval_(intervalMs) {}
  ~Win32Timer() override { SetEnabled(false); }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  // The form's WM_TIMER for this timer.
  void Tick();

 private:
  HWND form_;
  UINT_PTR id_;
  int interval_;
  bool enabled_ = false;
  bool ticking_ = false;
};

class Win32Menu final : public platform::PopupMenu {
 public:
  // The items' names and captions, as the layout table gives them.
  Win32Menu(HWND owner, const std::vector<std::pair<std::string, std::string>>& items);
  ~Win32Menu() override { DestroyMenu(menu_); }
  void SetChecked(const std::string& item, bool checked) override;
  bool Checked(const std::string& item) const override;
  void Popup() override;

 private:
  static constexpr int kFirstId = 1000;
  int IdOf(const std::string& item) const;  // 0 for none

  HWND owner_;
  HMENU menu_;
  std::vector<std::string> names_;
};

}  // namespace vulser::win32
