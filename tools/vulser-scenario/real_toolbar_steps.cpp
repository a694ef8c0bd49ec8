// The toolbar steps against the real program. What a real desktop cannot
// do or show from outside (a forced random value, the hidden state of the
// hooks, timers and menu marks, the drawn preview, a drag) is skipped.
#include "real-desktop/real_app.h"
#include "runner.h"

#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"
#include "test-store/registry_store.h"
#include "ui/layout.h"

#include <windows.h>

#include <cmath>
#include <stdexcept>

namespace vulser::scenario {

namespace {

using check::WaitUntil;
using real::kMenuClass;
using real::RealApp;

RealApp& Running(RealApp& app) {
  if (app.Form() == nullptr) throw BadStep{"the toolbar is not running: app start first"};
  if (app.Ended()) throw Unplayable{"the program has ended"};
  return app;
}

HWND ControlOf(RealApp& app, const std::string& name) {
  if (void* control = app.Control(name); control != nullptr) return static_cast<HWND>(control);
  throw BadStep{"no control " + name};
}

// A mouse message over a control goes, as the mouse's own would, to the
// window that holds the program's capture if one does, at the same place
// on the screen.
void Mouse(RealApp& app, const std::string& name, UINT message, WPARAM wParam) {
  HWND over = ControlOf(app, name), to = static_cast<HWND>(app.Capture());
  if (to == nullptr) to = over;
  POINT at{2, 2};
  MapWindowPoints(over, to, &at, 1);
  app.Send(to, message, wParam, MAKELPARAM(at.x, at.y));
}

// An item of the open colour-count menu, chosen by its caption's key; a
// key that comes before the menu listens is given again.
void Choose(RealApp& app, char key) {
  const HWND popup = static_cast<HWND>(app.Shown(kMenuClass));
  if (popup == nullptr) throw Mismatch{"the colour-count menu open", "no menu"};
  const auto closed = [&app] { return app.Shown(kMenuClass) == nullptr; };
  const bool chosen = WaitUntil([&] {
    if (closed()) return true;
    PostMessageW(popup, WM_CHAR, key, 0);
    return WaitUntil(closed, 250);
  });
  if (!chosen) throw std::runtime_error("the colour-count menu does not close on its key");
  app.Settle();
}

}  // namespace

void Runner::AddRealAppSteps(const std::string& app) {
  realApp_ = std::make_unique<RealApp>(win32::Widen(app));
  // The program's message boxes are answered while the client waits on it.
  stage_->meanwhile = [&a = *realApp_] {
    if (a.Form() != nullptr && !a.Ended()) a.AnswerDialogs();
  };
  AddRealToolbarSteps();
  AddRealHookSteps();
  AddRealDialogSteps();
  // Each file starts with no saved fades, as in memory.
  teststore::RegistryStore::Clear(ui::kFadeStoreApp);
  realStore_ = std::make_unique<teststore::RegistryStore>();
}

void Runner::AddRealToolbarSteps() {
  RealApp& a = *realApp_;
  Add("app start", Takes::Nothing, 0, [this, &a](auto&, auto&) {
    if (a.Form() != nullptr) throw BadStep{"the toolbar runs already"};
    out_ << "  (the toolbar showed after " << std::lround(a.Start() * 1000) << " ms)\n";
  });
  Add("click", Takes::Words, 1, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    for (const auto& [item, caption] : ui::VulseLayout().menu) {
      if (item != w[0]) continue;
      // The colour-count menu, opened by its label if it is not open yet.
      if (app.Shown(kMenuClass) == nullptr) Step("click Label14");
      return Choose(app, caption[0]);
    }
    Mouse(app, w[0], WM_LBUTTONDOWN, MK_LBUTTON);
    Mouse(app, w[0], WM_LBUTTONUP, 0);
  });
  Add("press", Takes::Words, 2, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    const platform::MouseButton button = ParseButton(w[1]);
    if (w[0] == "Label1" && button == platform::MouseButton::Left) throw Unplayable{"a drag needs a real mouse"};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    pressed_[w[0]] = button;
    Mouse(app, w[0], kDown[static_cast<int>(button)], 0);
  });
  Add("release", Takes::Words, 1, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    const auto it = pressed_.find(w[0]);
    if (it == pressed_.end()) throw Unplayable{"no button of ours is down on " + w[0]};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    const UINT up = kUp[static_cast<int>(it->second)];
    pressed_.erase(it);
    Mouse(app, w[0], up, 0);
  });
  Add("scroll", Takes::Words, 2, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    const int value = Integer(w[1], 0, 255);
    // What the scroll bar tells its form at the end of a thumb drag.
    app.Send(app.Form(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, value),
             reinterpret_cast<LPARAM>(ControlOf(app, w[0])));
  });
  Add("line type", Takes::Text, 0, [&a](auto&, const std::string& text) {
    RealApp& app = Running(a);
    for (wchar_t ch : win32::Widen(text)) app.Send(ControlOf(app, "Text1"), WM_CHAR, ch, 1);
  });
  Add("line enter", Takes::Nothing, 0, [&a](auto&, auto&) {
    RealApp& app = Running(a);
    app.Send(ControlOf(app, "Text1"), WM_CHAR, 13, 1);
  });
  Add("pixel", Takes::Words, 3, [this, &a](auto& w, auto&) {
    if (w[2] == "none") throw Unplayable{"every pixel of a real screen can be read"};
    const int x = Integer(w[0], -kScreenReach, kScreenReach), y = Integer(w[1], -kScreenReach, kScreenReach);
    if (!a.ShowColour(x, y, ParseColour(w[2]))) throw Unplayable{"the screen has no pixel there"};
  });
  Add("pointer", Takes::Words, 2, [this](auto& w, auto&) {
    SetCursorPos(Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach));
  });
  Add("random", Takes::Text, 0, [this](auto&, auto&) {
    coloursUnknown_ = true;
    throw Unplayable{"a real random source cannot be forced"};
  });

  Add("expect swatch", Takes::Words, 2, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    NeedKnownColours();
    const int k = Integer(w[0], 1, 5);
    const std::string expected = ColourText(ParseColour(w[1]));
    // Read off the screen at the swatch's centre; the display (and, on a
    // busy machine, the pick timer) may lag a while.
    RECT rc;
    GetWindowRect(ControlOf(app, ui::kSwatches[k - 1].label), &rc);
    std::string actual;  // if it never shows, the mismatch says so
    (void)WaitUntil([&] {
      actual = ColourText(real::ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2) & 0xFFFFFF);
      return actual == expected;
    });
    Expect(expected, actual);
  });
  Add("expect slider", Takes::Words, 2, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    NeedKnownColours();
    Expect(w[1], std::to_string(SendMessageW(ControlOf(app, "HScroll" + w[0]), SBM_GETPOS, 0, 0)));
  });
  Add("expect shown", Takes::Words, 1, [this, &a](auto& w, auto&) {
    RealApp& app = Running(a);
    Expect(w[0], ShownSliders([&app](const char* slider) { return IsWindowVisible(ControlOf(app, slider)) != 0; }));
  });
  Add("expect line", Takes::Text, 0, [this, &a](auto&, const std::string& text) {
    RealApp& app = Running(a);
    Expect(text, win32::Narrow(real::TextOf(ControlOf(app, "Text1"))));
  });
  Add("expect window", Takes::Words, 1, [this, &a](auto& w, auto&) {
    bool state = false;
    HWND form = static_cast<HWND>(a.Form());
    if (w[0] == "ended") {
      if (form == nullptr) throw BadStep{"the toolbar is not running: app start first"};
      state = WaitUntil([&a] { return a.Ended(); });
    } else if (Running(a); w[0] == "topmost") {
      state = (GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    } else if (w[0] == "minimised") {
      state = IsIconic(form) != 0;
    } else if (w[0] == "normal") {
      state = IsIconic(form) == 0;
    } else if (w[0] == "shown") {
      state = IsWindowVisible(form) != 0;
    } else {
      throw BadStep{"windows are topmost, minimised, ended, shown or normal"};
    }
    Expect(w[0], state ? w[0] : "not " + w[0]);
  });
  Add("expect position", Takes::Words, 2, [this, &a](auto& w, auto&) {
    RECT rc;
    GetWindowRect(static_cast<HWND>(Running(a).Form()), &rc);
    const int dpi = win32::ScreenDpi();
    Expect(w[0] + " " + w[1], std::to_string(MulDiv(rc.left, 1440, dpi)) + " " + std::to_string(MulDiv(rc.top, 1440, dpi)));
  });
  for (const char* key : {"expect marked", "expect colours", "expect moves",
                          "expect picking", "expect pointer", "expect preview", "expect preview-colour"}) {
    Add(key, commands_.at(key).takes, commands_.at(key).words,
        [](auto&, auto&) { throw Unplayable{"the program does not show this outside"}; });
  }
  // Faded lines the rooms received depend on the swatches.
  for (const char* key : {"expect sent", "expect bytes", "expect display"}) {
    const Command original = commands_.at(key);
    Add(key, original.takes, original.words, [this, original](auto& w, auto& text) {
      if (!w.empty() || text.find("<Font Color=#") != std::string::npos) NeedKnownColours();
      original.run(w, text);
    });
  }
}

void Runner::AddRealHookSteps() {
  RealApp& a = *realApp_;
  // Each hook object's hidden window answers which window it watches.
  const auto watching = [&a](const wchar_t* name) {
    const auto id = static_cast<DWORD>(GetProcessId(static_cast<HANDLE>(Running(a).Process())));
    for (HWND w : real::WindowsOf(id, win32::kHookClass, real::Among::MessageOnly, name)) {
      DWORD_PTR target = 0;
      if (SendMessageTimeoutW(w, win32::TargetMessage(), 0, 0, SMTO_NORMAL, 5000, &target)) {
        return target != 0 ? "on" : "off";
      }
    }
    throw Unplayable{"the program's hooks cannot be found"};
  };
  Add("expect hook", Takes::Words, 1, [this, watching](auto& w, auto&) { Expect(w[0], watching(L"SubClass2")); });
  Add("expect autofade", Takes::Words, 1, [this, watching](auto& w, auto&) { Expect(w[0], watching(L"SubClass1")); });
  // The toolbar's hooks live in the program: only our own can be counted.
  const auto reports = commands_.at("expect reports").run;
  Add("expect reports", Takes::Words, 2, [&a, reports](auto& w, auto& text) {
    if (a.Form() != nullptr) throw Unplayable{"the toolbar's hooks report inside the program"};
    reports(w, text);
  });
}

}  // namespace vulser::scenario
