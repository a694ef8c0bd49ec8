#include "platform/win32/win32_toolkit.h"

#include "platform/win32/window_binding.h"

#include "platform/win32/deadline.h"
#include "platform/win32/text.h"
#include "platform/win32/toolbar_windows.h"
#include "platform/win32/win32_surface.h"
#include "platform/win32/window_binding.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace vulser::win32 {

using platform::ControlKind;
using platform::ControlLayout;
using platform::MouseButton;

namespace {

constexpr wchar_t kLabelClass[] = L"tovrek-vulser.label";
constexpr wchar_t kPictureClass[] = L"tovrek-vulser.picture";

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size())));
  return text;
}

// The window procedure of our own control classes: it binds the window to
// its object at WM_NCCREATE, paints through OnPaint (no separate erase, so
// nothing flickers) and hands every other message to OnMessage, which
// returns false for the default handling.
template <typename T>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = Bound<T>(hwnd, message, lParam);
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
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Win32Form;

// ------------------------------------------------------------------ label

class Win32Label final : public platform::Label {
 public:
  Win32Label(Win32Form& form, const ControlLayout& layout, Colour parentBack)
      : form_(form), layout_(layout), back_(layout.backColour), parentBack_(parentBack), border_(layout.border) {}
  void SetBackColour(Colour colour) override {
    back_ = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  Colour BackColour() const override { return back_; }
  void SetBorder(bool singleLine) override {
    border_ = singleLine;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  bool Border() const override { return border_; }

  void OnPaint(HDC dc, const RECT& rc);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  HWND hwnd = nullptr;

 private:
  void Pressed(MouseButton button);
  void Released(MouseButton button, LPARAM where);

  Win32Form& form_;
  ControlLayout layout_;
  Colour back_, parentBack_;
  bool border_;
  bool pressed_ = false;
};

// --------------------------------------------------------------- picture

struct Win32Picture {
  Colour back;
  std::unique_ptr<Win32Surface> surface;
  platform::Pointer pointer = platform::Pointer::Default;
  HWND hwnd = nullptr;

  void OnPaint(HDC dc, const RECT& rc) {
    if (surface) {
      surface->Paint(dc);
    } else {
      FillWith(dc, rc, back);
    }
  }
  bool OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_SETCURSOR || pointer != platform::Pointer::UpArrow || LOWORD(lParam) != HTCLIENT) return false;
    SetCursor(LoadCursor(nullptr, IDC_UPARROW));
    result = TRUE;
    return true;
  }
};

// ----------------------------------------------------- scroll bar, text box

class Win32ScrollBar final : public platform::ScrollBar {
 public:
  explicit Win32ScrollBar(HWND hwnd) : hwnd_(hwnd) { SetScrollRange(hwnd, SB_CTL, 0, 255, FALSE); }
  int Value() const override { return value_; }
  bool SetValue(int value) override {
    if (value < 0 || value > 255) return false;
    if (value == value_) return true;
    value_ = value;
    SetScrollPos(hwnd_, SB_CTL, value, TRUE);
    if (OnChange) OnChange();
    return true;
  }
  void SetVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }
  bool Visible() const override { return IsWindowVisible(hwnd_) != 0; }

  // WM_HSCROLL: arrows, page clicks and keys move by one; a thumb drag counts
  // when it ends.
  void OnScroll(WORD code, WORD thumb) {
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
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
  int value_ = 0;
};

class Win32TextBox final : public platform::TextBox {
 public:
  Win32TextBox(HWND hwnd, const ControlLayout& layout)
      : hwnd_(hwnd), fore_(layout.foreColour), back_(layout.backColour), brush_(CreateSolidBrush(layout.backColour)) {
    SendMessageW(hwnd, EM_LIMITTEXT, layout.maxLength, 0);
    // The labels' font, not the bold System font that is too tall for it.
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SetWindowSubclass(hwnd, Proc, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  ~Win32TextBox() override {
    if (IsWindow(hwnd_)) RemoveWindowSubclass(hwnd_, Proc, 0);
    DeleteObject(brush_);
  }
  std::string Text() const override { return Narrow(WindowText(hwnd_)); }
  void SetText(const std::string& text) override { SetWindowTextW(hwnd_, Widen(text).c_str()); }

  HBRUSH Colours(HDC dc) {
    SetTextColor(dc, fore_);
    SetBkColor(dc, back_);
    return brush_;
  }

 private:
  // Each typed character goes to the key handler first, which may swallow it.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32TextBox*>(data);
    if (message == WM_CHAR && self->OnKey && self->OnKey(static_cast<std::uint32_t>(wParam))) return 0;
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }

  HWND hwnd_;
  Colour fore_, back_;
  HBRUSH brush_;
};

// ------------------------------------------------------------ timer, menu

class Win32Timer final : public platform::Timer {
 public:
  Win32Timer(HWND form, UINT_PTR id, int intervalMs) : form_(form), id_(id), interval_(intervalMs) {}
  ~Win32Timer() override { SetEnabled(false); }
  void SetEnabled(bool enabled) override {
    if (enabled) {
      SetTimer(form_, id_, static_cast<UINT>(std::max(interval_, 1)), nullptr);
    } else if (enabled_) {
      KillTimer(form_, id_);
    }
    enabled_ = enabled;
  }
  bool Enabled() const override { return enabled_; }

 private:
  HWND form_;
  UINT_PTR id_;
  int interval_;
  bool enabled_ = false;
};

class Win32Menu final : public platform::PopupMenu {
 public:
  Win32Menu(HWND owner, const std::vector<std::pair<std::string, std::string>>& items)
      : owner_(owner), menu_(CreatePopupMenu()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      names_.push_back(items[i].first);
      // Each caption is also the item's key ("2" to "5").
      AppendMenuW(menu_, MF_STRING, kFirstId + i, (L"&" + Widen(items[i].second)).c_str());
    }
  }
  ~Win32Menu() override { DestroyMenu(menu_); }
  void SetChecked(const std::string& item, bool checked) override {
    if (const int id = IdOf(item); id != 0) CheckMenuItem(menu_, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  }
  bool Checked(const std::string& item) const override {
    const int id = IdOf(item);
    return id != 0 && (GetMenuState(menu_, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  void Popup() override {
    POINT at{};
    ::GetCursorPos(&at);
    SetForegroundWindow(owner_);
    const int id = TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                  owner_, nullptr);
    PostMessageW(owner_, WM_NULL, 0, 0);  // lets the menu close properly
    if (id >= kFirstId && id < kFirstId + static_cast<int>(names_.size()) && OnClick) OnClick(names_[id - kFirstId]);
  }

 private:
  static constexpr int kFirstId = 1000;
  int IdOf(const std::string& item) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == item) return kFirstId + static_cast<int>(i);
    }
    return 0;
  }
  HWND owner_;
  HMENU menu_;
  std::vector<std::string> names_;
};

// ------------------------------------------------------------------ form

class Win32Form final : public platform::Form {
 public:
  explicit Win32Form(const platform::FormLayout& layout);
  ~Win32Form() override {
    ended_ = true;
    timers_.clear();
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }

  platform::Label& LabelNamed(const std::string& name) override { return *labels_.at(name); }
  platform::ScrollBar& ScrollBarNamed(const std::string& name) override { return *scrollBars_.at(name); }
  platform::TextBox& TextBoxNamed(const std::string& name) override { return *textBoxes_.at(name); }
  platform::Timer& TimerNamed(const std::string& name) override { return *timers_.at(name); }
  DrawingSurface& SurfaceNamed(const std::string& name) override {
    Win32Picture& picture = *pictures_.at(name);
    if (!picture.surface) picture.surface = std::make_unique<Win32Surface>(picture.hwnd, picture.back);
    return *picture.surface;
  }
  platform::PopupMenu& Menu() override { return *menu_; }
  void SetPointer(const std::string& control, platform::Pointer pointer) override {
    if (const auto it = pictures_.find(control); it != pictures_.end()) it->second->pointer = pointer;
  }

  void Show() override { ShowWindow(hwnd_, SW_SHOW); }
  void SetTopmost() override { SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }
  void Minimise() override { ShowWindow(hwnd_, SW_MINIMIZE); }
  void BeginMove() override {
    // The platform's own move loop, as if the title bar had been pressed.
    ReleaseCapture();
    SendMessageA(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  }
  void End() override {
    ended_ = true;
    for (auto& [name, timer] : timers_) timer->SetEnabled(false);
    ShowWindow(hwnd_, SW_HIDE);
    PostQuitMessage(0);
  }

  bool Ended() const { return ended_; }
  HWND hwnd() const { return hwnd_; }
  void OnPaint(HDC dc, const RECT& rc);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:

  platform::FormLayout layout_;
  HWND hwnd_ = nullptr;
  bool ended_ = false;
  std::map<std::string, std::unique_ptr<Win32Label>> labels_;
  std::map<std::string, std::unique_ptr<Win32Picture>> pictures_;
  std::map<std::string, std::unique_ptr<Win32ScrollBar>> scrollBars_;
  std::map<std::string, std::unique_ptr<Win32TextBox>> textBoxes_;
  std::map<std::string, std::unique_ptr<Win32Timer>> timers_;
  std::map<UINT_PTR, Win32Timer*> timerIds_;
  std::unique_ptr<Win32Menu> menu_;
};

void RegisterClasses() {
  static const bool done = [] {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto add = [instance](const wchar_t* name, WNDPROC proc, HBRUSH background) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = proc;
      wc.hInstance = instance;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = background;
      wc.lpszClassName = name;
      if (name == kFormClass) {
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        wc.hIconSm = wc.hIcon;
      }
      RegisterClassExW(&wc);
    };
    add(kFormClass, ControlProc<Win32Form>, nullptr);
    add(kLabelClass, ControlProc<Win32Label>, nullptr);
    add(kPictureClass, ControlProc<Win32Picture>, nullptr);
    return true;
  }();
  (void)done;
}

Win32Form::Win32Form(const platform::FormLayout& layout) : layout_(layout) {
  RegisterClasses();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // A borderless pop-up with no taskbar button.
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, kFormClass, Widen(layout.caption).c_str(), WS_POPUP | WS_CLIPCHILDREN,
                          TwipsToPixels(layout.left), TwipsToPixels(layout.top), TwipsToPixels(layout.width),
                          TwipsToPixels(layout.height), nullptr, nullptr, instance, this);
  UINT_PTR nextTimer = 1;
  int nextId = kFirstControlId;
  for (const ControlLayout& c : layout.controls) {
    HWND parent = hwnd_;
    Colour parentBack = layout.backColour;
    if (!c.parent.empty()) {
      const Win32Picture& holder = *pictures_.at(c.parent);
      parent = holder.hwnd, parentBack = holder.back;
    }
    const int x = TwipsToPixels(c.left), y = TwipsToPixels(c.top);
    const int w = TwipsToPixels(c.width), h = TwipsToPixels(c.height);
    const DWORD visible = c.visible ? WS_VISIBLE : 0;
    // Each control's id is its place in the layout table, for tools that
    // look at the toolbar from outside.
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++));
    switch (c.kind) {
      case ControlKind::Picture: {
        auto picture = std::make_unique<Win32Picture>();
        picture->back = c.backColour;
        picture->hwnd = CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_CLIPCHILDREN | visible, x, y, w, h,
                                        parent, id, instance, picture.get());
        pictures_[c.name] = std::move(picture);
        break;
      }
      case ControlKind::Label: {
        auto label = std::make_unique<Win32Label>(*this, c, parentBack);
        label->hwnd = CreateWindowExW(0, kLabelClass, Widen(c.caption).c_str(), WS_CHILD | WS_CLIPSIBLINGS | visible,
                                      x, y, w, h, parent, id, instance, label.get());
        labels_[c.name] = std::move(label);
        break;
      }
      case ControlKind::ScrollBar:
        scrollBars_[c.name] = std::make_unique<Win32ScrollBar>(CreateWindowExW(
            0, L"SCROLLBAR", L"", WS_CHILD | WS_TABSTOP | SBS_HORZ | visible, x, y, w, h, parent, id, instance, nullptr));
        break;
      case ControlKind::TextBox:
        textBoxes_[c.name] = std::make_unique<Win32TextBox>(
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | visible, x, y, w, h, parent, id,
                            instance, nullptr),
            c);
        break;
      case ControlKind::Timer: {
        auto timer = std::make_unique<Win32Timer>(hwnd_, nextTimer, c.intervalMs);
        timerIds_[nextTimer++] = timer.get();
        timers_[c.name] = std::move(timer);
        break;
      }
      case ControlKind::Line:
        break;  // drawn by the form
    }
  }
  // As on the classic form, the labels lie beneath every windowed control
  // (the preview strip covers part of "preview" and "colors", and takes the
  // mouse there) and show only where none covers them.
  for (const auto& [name, label] : labels_) {
    if (GetParent(label->hwnd) == hwnd_) {
      SetWindowPos(label->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  menu_ = std::make_unique<Win32Menu>(hwnd_, layout.menu);
}

void Win32Form::OnPaint(HDC dc, const RECT& rc) {
  FillWith(dc, rc, layout_.backColour);
  // The frame lines, one pixel in the default line colour.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (const ControlLayout& c : layout_.controls) {
    if (c.kind != ControlKind::Line) continue;
    MoveToEx(dc, TwipsToPixels(c.left), TwipsToPixels(c.top), nullptr);
    LineTo(dc, TwipsToPixels(c.width), TwipsToPixels(c.height));
  }
}

bool Win32Form::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_HSCROLL:
      for (auto& [name, bar] : scrollBars_) {
        if (bar->hwnd() == reinterpret_cast<HWND>(lParam) && !ended_) bar->OnScroll(LOWORD(wParam), HIWORD(wParam));
      }
      return true;
    case WM_TIMER:
      if (const auto it = timerIds_.find(wParam); it != timerIds_.end() && !ended_) {
        if (it->second->Enabled() && it->second->OnTick) it->second->OnTick();
      }
      return true;
    case WM_CTLCOLOREDIT:
      // The form has one text box.
      if (textBoxes_.empty()) return false;
      result = reinterpret_cast<LRESULT>(textBoxes_.begin()->second->Colours(reinterpret_cast<HDC>(wParam)));
      return true;
    case WM_CLOSE:
      return true;  // only the toolbar's own "x" ends the program
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      return false;
    default:
      return false;
  }
}

// ------------------------------------------------------ label, continued

bool Win32Label::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT&) {
  switch (message) {
    case WM_LBUTTONDOWN: Pressed(MouseButton::Left); return true;
    case WM_RBUTTONDOWN: Pressed(MouseButton::Right); return true;
    case WM_MBUTTONDOWN: Pressed(MouseButton::Middle); return true;
    case WM_LBUTTONUP: Released(MouseButton::Left, lParam); return true;
    case WM_RBUTTONUP: Released(MouseButton::Right, lParam); return true;
    case WM_MBUTTONUP: Released(MouseButton::Middle, lParam); return true;
    case WM_NCDESTROY: hwnd = nullptr; return false;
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
  if (form_.Ended()) return;
  // The release comes back here even off the label, as to the control pressed.
  SetCapture(hwnd);
  pressed_ = true;
  if (OnPress) OnPress(button);
}

void Win32Label::Released(MouseButton button, LPARAM where) {
  if (!pressed_ || form_.Ended()) return;
  pressed_ = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (OnRelease) OnRelease(button);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  if (button == MouseButton::Left && PtInRect(&rc, at) && !form_.Ended() && OnClick) OnClick();
}

// ------------------------------------------------------------------ prompt

struct Prompt {
  HWND edit = nullptr;
  bool done = false;
  std::wstring answer;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = Bound<Prompt>(hwnd, message, lParam);
    if (self != nullptr && message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      // Cancel gives the empty text, as an empty OK does.
      self->answer = LOWORD(wParam) == IDOK ? WindowText(self->edit) : std::wstring();
      self->done = true;
      return 0;
    }
    if (self != nullptr && message == WM_CLOSE) {
      self->done = true;
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

}  // namespace

int TwipsToPixels(int twips) { return MulDiv(twips, ScreenDpi(), 1440); }

Win32Toolkit::Win32Toolkit(std::string appName) : appName_(std::move(appName)) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
}

std::unique_ptr<platform::Form> Win32Toolkit::CreateForm(const platform::FormLayout& layout) {
  auto form = std::make_unique<Win32Form>(layout);
  owner_ = form->hwnd();
  return form;
}

bool Win32Toolkit::GetCursorPos(int& x, int& y) {
  POINT p{};
  if (!::GetCursorPos(&p)) return false;
  x = p.x, y = p.y;
  return true;
}

std::uintptr_t Win32Toolkit::GetDC(platform::Hwnd window) {
  return reinterpret_cast<std::uintptr_t>(::GetDC(reinterpret_cast<HWND>(window)));
}

std::uint32_t Win32Toolkit::GetPixel(std::uintptr_t dc, int x, int y) {
  return ::GetPixel(reinterpret_cast<HDC>(dc), x, y);  // CLR_INVALID is kInvalidColour
}

void Win32Toolkit::ReleaseDC(platform::Hwnd window, std::uintptr_t dc) {
  ::ReleaseDC(reinterpret_cast<HWND>(window), reinterpret_cast<HDC>(dc));
}

std::string Win32Toolkit::InputBox(const std::string& prompt, const std::string& title) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Prompt::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPromptClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND owner = static_cast<HWND>(owner_);
  Prompt state;
  // Centred on the screen, a third of the way down.
  const int w = 360, h = 150;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 3;
  HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kPromptClass, Widen(title).c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, w, h, owner, nullptr, instance, &state);
  if (dialog == nullptr) return {};
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int cx, int cy, int cw, int ch,
                         int id) {
    HWND c = CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(),
                             WS_CHILD | WS_VISIBLE | style, cx, cy, cw, ch, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  child(L"STATIC", Widen(prompt), SS_LEFT, 10, 10, 240, 60, -1);
  child(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 265, 10, 75, 24, IDOK);
  child(L"BUTTON", L"Cancel", WS_TABSTOP, 265, 40, 75, 24, IDCANCEL);
  state.edit = child(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 10, 80, 330, 22, kPromptEditId);
  if (owner != nullptr) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  SetFocus(state.edit);
  MSG msg;
  while (!state.done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      break;
    }
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (owner != nullptr) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  return Narrow(state.answer);
}

void Win32Toolkit::ShowMessage(const std::string& text) {
  const std::wstring wide = Widen(text), title = Widen(appName_);
  const HWND owner = static_cast<HWND>(owner_);
  // Whoever handles a chat client's Enter now (the command list) may show
  // the box in that client, whose thread has the keyboard.
  bool shown = false;
  if (showElsewhere) {
    if (owner != nullptr) EnableWindow(owner, FALSE);
    shown = showElsewhere(wide, title);
    if (owner != nullptr) EnableWindow(owner, TRUE);
  }
  if (!shown) MessageBoxW(owner, wide.c_str(), title.c_str(), MB_OK | MB_SETFOREGROUND);
}

bool Win32Toolkit::ShowRunningToolbar(unsigned waitMs) {
  const Deadline deadline(waitMs);
  for (;;) {
    if (const HWND form = FindWindowW(kFormClass, nullptr); form != nullptr) {
      if (IsIconic(form)) ShowWindow(form, SW_RESTORE);
      SetForegroundWindow(form);
      return true;
    }
    if (deadline.Passed()) return false;
    Sleep(50);
  }
}

}  // namespace vulser::win32
