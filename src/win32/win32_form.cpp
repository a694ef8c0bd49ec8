// The toolbar's form: a borderless pop-up that lays out its controls from
// the layout table, draws its frame lines, and passes its scroll, timer and
// colour messages on to the controls they are for.
#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_controls.h"
#include "win32/win32_toolkit.h"
#include "win32/window_binding.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>

namespace vulser::win32 {

using platform::ControlKind;
using platform::ControlLayout;

namespace {

class Win32Form final : public platform::Form {
 public:
  explicit Win32Form(const platform::FormLayout& layout);
  ~Win32Form() override {
    ended_ = true;
    timers_.clear();
    if (hwnd_ != nullptr) DestroyOwnWindow(hwnd_);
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

  // The first ShowWindow of a program may take the start's own show command
  // instead (hidden, for a program started hidden): the toolbar shows all
  // the same.
  void Show() override {
    ShowWindow(hwnd_, SW_SHOW);
    if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  }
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
                          TwipsToPixels(layout.height), nullptr, nullptr, instance, nullptr);
  BindObject(hwnd_, this);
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
                                        parent, id, instance, nullptr);
        BindObject(picture->hwnd, picture.get());
        pictures_[c.name] = std::move(picture);
        break;
      }
      case ControlKind::Label: {
        auto label = std::make_unique<Win32Label>(ended_, c, parentBack);
        label->hwnd = CreateWindowExW(0, kLabelClass, Widen(c.caption).c_str(), WS_CHILD | WS_CLIPSIBLINGS | visible,
                                      x, y, w, h, parent, id, instance, nullptr);
        BindObject(label->hwnd, label.get());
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
      if (const auto it = timerIds_.find(wParam); it != timerIds_.end() && !ended_) it->second->Tick();
      return true;
    case WM_CTLCOLOREDIT:
      // The form has one text box.
      if (textBoxes_.empty()) return false;
      result = reinterpret_cast<LRESULT>(textBoxes_.begin()->second->Colours(reinterpret_cast<HDC>(wParam)));
      return true;
    case WM_SETFOCUS:
      // The form takes no keys, yet each activation hands it the keyboard
      // (DefWindowProc's WM_ACTIVATE), where it stays unless a control is
      // clicked: brought back by a window manager or Alt+Tab, the toolbar
      // would swallow what is typed. The text line takes it instead.
      if (textBoxes_.empty()) return false;
      textBoxes_.begin()->second->TakeKeyboard();
      return true;
    case WM_CLOSE:
      // The form decides: the window is never simply destroyed.
      if (OnCloseRequest) OnCloseRequest();
      return true;
    case WM_SYSCOMMAND:
      // Alt+F4 and the move loop of the title strip, as a top-level window has them.
      result = DefWindowProcW(hwnd_, message, wParam, lParam);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<platform::Form> Win32Toolkit::CreateForm(const platform::FormLayout& layout) {
  auto form = std::make_unique<Win32Form>(layout);
  owner_ = form->hwnd();
  return form;
}

}  // namespace vulser::win32
