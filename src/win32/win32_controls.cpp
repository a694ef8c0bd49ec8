// The toolbar form's controls: label, picture box, scroll bar, text line,
// timer and pop-up menu.
#include "win32/win32_controls.h"

#include "win32/text.h"

#include <windowsx.h>

#include <algorithm>

namespace vulser::win32 {

using platform::MouseButton;

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size())));
  return text;
}

// ------------------------------------------------------------------ label

void Win32Label::SetBackColour(Colour colour) {
  back_ = colour;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Win32Label::SetBorder(bool singleLine) {
  border_ = singleLine;
  InvalidateRect(hwnd, nullptr, TRUE);
}

bool Win32Label::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT&) {
  switch (message) {
    case WM_LBUTTONDOWN: Pressed(MouseButton::Left); return true;
    case WM_RBUTTONDOWN: Pressed(MouseButton::Right); return true;
    case WM_MBUTTONDOWN: Pressed(MouseButton::Middle); return true;
    case WM_LBUTTONUP: Released(MouseButton::Left, lParam); return true;
    case WM_RBUTTONUP: Released(MouseButton::Right, lParam); return true;
    case WM_MBUTTONUP: Released(MouseButton::Middle, lParam); return true;
    default: return false;
  }
}

void Win32Label::OnPaint(HDC dc, const RECT& rc) {
  // A transparent label draws only its text over what lies behind it.
  FillWith(dc, rc, layout_.transparent ? parentBack_ : back_);
  if (border_) {
    // One line that shows on any colour: black on light ones, white on dark.
    const Colour back = layout_.transparent ? parentBack_ : back_;
    const int light = 299 * (back & 0xFF) + 587 * (back >> 8 & 0xFF) + 114 * (back >> 16 & 0xFF);
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(light >= 128 * 1000 ? BLACK_BRUSH : WHITE_BRUSH)));
  }
  if (layout_.caption.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, layout_.foreColour);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const std::wstring caption = Widen(layout_.caption);
  RECT text = rc;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void Win32Label::Pressed(MouseButton button) {
  if (formEnded_) return;
  // The release comes back here even off the label, as to the control pressed.
  SetCapture(hwnd);
  pressed_ = true;
  if (OnPress) OnPress(button);
}

void Win32Label::Released(MouseButton button, LPARAM where) {
  if (!pressed_ || formEnded_) return;
  pressed_ = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (OnRelease) OnRelease(button);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  if (button == MouseButton::Left && PtInRect(&rc, at) && !formEnded_ && OnClick) OnClick();
}

// --------------------------------------------------------------- picture

void Win32Picture::OnPaint(HDC dc, const RECT& rc) {
  if (surface) {
    surface->Paint(dc);
  } else {
    FillWith(dc, rc, back);
  }
}

bool Win32Picture::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message != WM_SETCURSOR || pointer != platform::Pointer::UpArrow || LOWORD(lParam) != HTCLIENT) return false;
  SetCursor(LoadCursor(nullptr, IDC_UPARROW));
  result = TRUE;
  return true;
}

// ------------------------------------------------------- guarded control

GuardedControl::GuardedControl(HWND hwnd) : hwnd_(hwnd) {
  BindObject(hwnd, this);
  previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
}

GuardedControl::~GuardedControl() {
  if (IsWindow(hwnd_) && GetWindowLongPtrW(hwnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(Proc)) {
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  UnbindObject(hwnd_);
}

LRESULT CALLBACK GuardedControl::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = BoundObject<GuardedControl>(hwnd);
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (self->Intercept(message, wParam, lParam, result)) return result;
  if (RefusedOrder(message)) return 0;
  const LRESULT passed = self->Pass(message, wParam, lParam);
  if (message == WM_NCDESTROY) UnbindObject(hwnd);
  return passed;
}

// ------------------------------------------------------------ scroll bar

Win32ScrollBar::Win32ScrollBar(HWND hwnd) : GuardedControl(hwnd) { SetScrollRange(hwnd, SB_CTL, 0, 255, FALSE); }

bool Win32ScrollBar::SetValue(int value) {
  if (value < 0 || value > 255) return false;
  if (value == value_) return true;
  value_ = value;
  SetScrollPos(hwnd_, SB_CTL, value, TRUE);
  if (OnChange) OnChange();
  return true;
}

void Win32ScrollBar::SetVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }

bool Win32ScrollBar::Visible() const { return IsWindowVisible(hwnd_) != 0; }

// Arrows, page clicks and keys move by one; a thumb drag counts when it ends.
void Win32ScrollBar::OnScroll(WORD code, WORD thumb) {
  int value = value_;
  switch (code) {
    case SB_LINELEFT: case SB_PAGELEFT: value = std::max(0, value - 1); break;
    case SB_LINERIGHT: case SB_PAGERIGHT: value = std::min(255, value + 1); break;
    case SB_LEFT: value = 0; break;
    case SB_RIGHT: value = 255; break;
    case SB_THUMBPOSITION: value = thumb; break;
    default: return;  // SB_THUMBTRACK, SB_ENDSCROLL
  }
  SetValue(value);
}

// ------------------------------------------------------------- text line

Win32TextBox::Win32TextBox(HWND hwnd, const platform::ControlLayout& layout)
    : GuardedControl(hwnd), fore_(layout.foreColour), back_(layout.backColour),
      brush_(CreateSolidBrush(layout.backColour)) {
  SendMessageW(hwnd, EM_LIMITTEXT, layout.maxLength, 0);
  // The labels' font, not the bold System font that is too tall for it.
  Pass(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

Win32TextBox::~Win32TextBox() { DeleteObject(brush_); }

std::string Win32TextBox::Text() const { return Narrow(WindowText(hwnd_)); }

void Win32TextBox::SetText(const std::string& text) { SetWindowTextW(hwnd_, Widen(text).c_str()); }

HBRUSH Win32TextBox::Colours(HDC dc) {
  SetTextColor(dc, fore_);
  SetBkColor(dc, back_);
  return brush_;
}

// Each typed character goes to the key handler first, which may swallow it.
// A text set on the line is as good as typed there, whoever sets it.
bool Win32TextBox::Intercept(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_CHAR && OnKey && OnKey(static_cast<std::uint32_t>(wParam))) return true;
  if (message != WM_SETTEXT) return false;
  result = Pass(message, wParam, lParam);
  return true;
}

// ------------------------------------------------------------------ timer

void Win32Timer::SetEnabled(bool enabled) {
  if (enabled) {
    SetTimer(form_, id_, static_cast<UINT>(std::max(interval_, 1)), nullptr);
  } else if (enabled_) {
    KillTimer(form_, id_);
  }
  enabled_ = enabled;
}

void Win32Timer::Tick() {
  // Our handlers serve messages while they wait (the pause of a send, the
  // hook's waits): a WM_TIMER served inside this timer's own tick is
  // dropped, and the timer goes on ticking once the handler is done.
  if (!enabled_ || ticking_ || !OnTick) return;
  ticking_ = true;
  OnTick();
  ticking_ = false;
}

// ------------------------------------------------------------------- menu

Win32Menu::Win32Menu(HWND owner, const std::vector<std::pair<std::string, std::string>>& items)
    : owner_(owner), menu_(CreatePopupMenu()) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    names_.push_back(items[i].first);
    // Each caption is also the item's key ("2" to "5").
    AppendMenuW(menu_, MF_STRING, kFirstId + i, (L"&" + Widen(items[i].second)).c_str());
  }
}

void Win32Menu::SetChecked(const std::string& item, bool checked) {
  if (const int id = IdOf(item); id != 0) CheckMenuItem(menu_, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool Win32Menu::Checked(const std::string& item) const {
  const int id = IdOf(item);
  return id != 0 && (GetMenuState(menu_, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Win32Menu::Popup() {
  POINT at{};
  ::GetCursorPos(&at);
  SetForegroundWindow(owner_);
  const int id = TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                owner_, nullptr);
  PostMessageW(owner_, WM_NULL, 0, 0);  // lets the menu close properly
  if (id >= kFirstId && id < kFirstId + static_cast<int>(names_.size()) && OnClick) OnClick(names_[id - kFirstId]);
}

int Win32Menu::IdOf(const std::string& item) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == item) return kFirstId + static_cast<int>(i);
  }
  return 0;
}

}  // namespace vulser::win32
