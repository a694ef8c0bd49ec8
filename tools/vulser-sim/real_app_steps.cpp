// The toolbar steps against the real program. What a real desktop cannot
// do or show from outside (a forced random value, the hidden state of the
// hooks, timers and menu marks, the drawn preview, a drag) is skipped.
#include "real_app.h"
#include "runner.h"

#include "platform/win32/deadline.h"
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/text.h"
#include "platform/win32/toolbar_windows.h"
#include "platform/win32/win32_store.h"
#include "ui/layout.h"

#include <windows.h>

#include <cmath>
#include <stdexcept>

namespace vulser::scenario {

void Runner::AddRealAppSteps(const std::string& app) {
  realApp_ = std::make_unique<RealApp>(win32::Widen(app));
  RealApp& a = *realApp_;
  const auto hwnd = [&a](const std::string& name) { return static_cast<HWND>(a.Control(name)); };
  const auto running = [&a]() -> RealApp& {
    if (a.Form() == nullptr) throw BadStep{"the toolbar is not running: app start first"};
    if (a.Ended()) throw Unplayable{"the program has ended"};
    return a;
  };
  // The program's message boxes are answered while the client waits on it.
  stage_->meanwhile = [&a] {
    if (a.Form() != nullptr && !a.Ended()) a.AnswerDialogs();
  };
  const auto cannot = [](const char* why) { return [why](auto&, auto&) { throw Unplayable{why}; }; };
  // A mouse message over a control goes, as the mouse's own would, to the
  // window that holds the program's capture if one does, at the same place
  // on the screen.
  const auto mouse = [hwnd](RealApp& app, const std::string& name, UINT message, WPARAM wParam) {
    HWND over = hwnd(name), to = static_cast<HWND>(app.Capture());
    if (to == nullptr) to = over;
    POINT at{2, 2};
    MapWindowPoints(over, to, &at, 1);
    app.Send(to, message, wParam, MAKELPARAM(at.x, at.y));
  };
  // After a random value that could not be forced, the colours are unknown.
  const auto coloursKnown = [this] {
    if (coloursUnknown_) throw Unplayable{"the colours came from a random value that could not be forced"};
  };

  Add("app start", Takes::Nothing, 0, [this, &a](auto&, auto&) {
    if (a.Form() != nullptr) throw BadStep{"the toolbar runs already"};
    out_ << "  (the toolbar showed after " << std::lround(a.Start() * 1000) << " ms)\n";
  });
  Add("click", Takes::Words, 1, [this, running, mouse](auto& w, auto&) {
    RealApp& app = running();
    const auto& menu = ui::VulseLayout().menu;
    for (std::size_t i = 0; i < menu.size(); ++i) {
      if (menu[i].first != w[0]) continue;
      // The colour-count menu, opened by its label if it is not open yet.
      if (app.Shown(kMenuClass) == nullptr) Step("click Label14");
      HWND popup = static_cast<HWND>(app.Shown(kMenuClass));
      if (popup == nullptr) throw Mismatch{"the colour-count menu open", "no menu"};
      // Its caption is its key; a key that comes before the menu listens is
      // given again.
      for (int tries = 0; tries < 20 && app.Shown(kMenuClass) != nullptr; ++tries) {
        PostMessageW(popup, WM_CHAR, menu[i].second[0], 0);
        for (int k = 0; k < 50 && app.Shown(kMenuClass) != nullptr; ++k) Pause(5);
      }
      return app.Settle();
    }
    mouse(app, w[0], WM_LBUTTONDOWN, MK_LBUTTON);
    mouse(app, w[0], WM_LBUTTONUP, 0);
  });
  Add("press", Takes::Words, 2, [this, running, mouse](auto& w, auto&) {
    RealApp& app = running();
    const platform::MouseButton button = ParseButton(w[1]);
    if (w[0] == "Label1" && button == platform::MouseButton::Left) throw Unplayable{"a drag needs a real mouse"};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    pressed_[w[0]] = button;
    mouse(app, w[0], kDown[static_cast<int>(button)], 0);
  });
  Add("release", Takes::Words, 1, [this, running, mouse](auto& w, auto&) {
    RealApp& app = running();
    const auto it = pressed_.find(w[0]);
    if (it == pressed_.end()) throw Unplayable{"no button of ours is down on " + w[0]};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    const UINT up = kUp[static_cast<int>(it->second)];
    pressed_.erase(it);
    mouse(app, w[0], up, 0);
  });
  Add("scroll", Takes::Words, 2, [this, running, hwnd](auto& w, auto&) {
    RealApp& app = running();
    const int value = Integer(w[1], 0, 255);
    // What the scroll bar tells its form at the end of a thumb drag.
    app.Send(app.Form(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, value),
             reinterpret_cast<LPARAM>(hwnd(w[0])));
  });
  Add("line type", Takes::Text, 0, [running, hwnd](auto&, const std::string& text) {
    RealApp& app = running();
    for (wchar_t ch : win32::Widen(text)) app.Send(hwnd("Text1"), WM_CHAR, ch, 1);
  });
  Add("line enter", Takes::Nothing, 0, [running, hwnd](auto&, auto&) {
    RealApp& app = running();
    app.Send(hwnd("Text1"), WM_CHAR, 13, 1);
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

  Add("expect swatch", Takes::Words, 2, [this, running, hwnd, coloursKnown](auto& w, auto&) {
    running();
    coloursKnown();
    const int k = Integer(w[0], 1, 5);
    // Read off the screen at the swatch's centre; the display (and, on a
    // busy machine, the pick timer) may lag a while.
    RECT rc;
    GetWindowRect(hwnd(ui::kSwatches[k - 1].label), &rc);
    std::string actual;
    for (int i = 0; i < 250; ++i) {
      actual = ColourText(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2) & 0xFFFFFF);
      if (actual == ColourText(ParseColour(w[1]))) break;
      Pause(20);
    }
    Expect(ColourText(ParseColour(w[1])), actual);
  });
  Add("expect slider", Takes::Words, 2, [this, running, hwnd, coloursKnown](auto& w, auto&) {
    running();
    coloursKnown();
    Expect(w[1], std::to_string(SendMessageW(hwnd("HScroll" + w[0]), SBM_GETPOS, 0, 0)));
  });
  Add("expect shown", Takes::Words, 1, [this, running, hwnd](auto& w, auto&) {
    running();
    Expect(w[0], ShownSliders([hwnd](const char* slider) { return IsWindowVisible(hwnd(slider)) != 0; }));
  });
  Add("expect line", Takes::Text, 0, [this, running, hwnd](auto&, const std::string& text) {
    running();
    // WM_GETTEXT itself: GetWindowText does not ask another program's control.
    wchar_t buffer[512] = {};
    SendMessageW(hwnd("Text1"), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
    Expect(text, win32::Narrow(buffer));
  });
  Add("expect window", Takes::Words, 1, [this, &a, running](auto& w, auto&) {
    bool state = false;
    HWND form = static_cast<HWND>(a.Form());
    if (w[0] == "ended") {
      if (form == nullptr) throw BadStep{"the toolbar is not running: app start first"};
      for (int i = 0; i < 250 && !a.Ended(); ++i) Pause(20);
      state = a.Ended();
    } else if (running(); w[0] == "topmost") {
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
  Add("expect position", Takes::Words, 2, [this, running](auto& w, auto&) {
    RealApp& app = running();
    RECT rc;
    GetWindowRect(static_cast<HWND>(app.Form()), &rc);
    const int dpi = win32::ScreenDpi();
    Expect(w[0] + " " + w[1], std::to_string(MulDiv(rc.left, 1440, dpi)) + " " + std::to_string(MulDiv(rc.top, 1440, dpi)));
  });
  // Each hook object's hidden window answers which window it watches.
  const auto watching = [running](const wchar_t* name) {
    const auto id = static_cast<DWORD>(GetProcessId(static_cast<HANDLE>(running().Process())));
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, hook::kHookClass, name); w != nullptr;
         w = FindWindowExW(HWND_MESSAGE, w, hook::kHookClass, name)) {
      DWORD pid = 0;
      DWORD_PTR target = 0;
      if (GetWindowThreadProcessId(w, &pid) && pid == id &&
          SendMessageTimeoutW(w, hook::Registered().target, 0, 0, SMTO_NORMAL, 5000, &target)) {
        return target != 0 ? "on" : "off";
      }
    }
    throw Unplayable{"the program's hooks cannot be found"};
  };
  Add("expect hook", Takes::Words, 1, [this, watching](auto& w, auto&) { Expect(w[0], watching(L"SubClass2")); });
  Add("expect autofade", Takes::Words, 1, [this, watching](auto& w, auto&) { Expect(w[0], watching(L"SubClass1")); });
  for (const char* key : {"expect marked", "expect colours", "expect moves",
                          "expect picking", "expect pointer", "expect preview", "expect preview-colour"}) {
    Add(key, commands_.at(key).takes, commands_.at(key).words, cannot("the program does not show this outside"));
  }
  // The toolbar's hooks live in the program: only our own can be counted.
  const auto reports = commands_.at("expect reports").run;
  Add("expect reports", Takes::Words, 2, [&a, reports](auto& w, auto& text) {
    if (a.Form() != nullptr) throw Unplayable{"the toolbar's hooks report inside the program"};
    reports(w, text);
  });
  // Faded lines the rooms received depend on the swatches.
  for (const char* key : {"expect sent", "expect bytes", "expect display"}) {
    const Command original = commands_.at(key);
    Add(key, original.takes, original.words, [original, coloursKnown](auto& w, auto& text) {
      if (!w.empty() || text.find("<Font Color=#") != std::string::npos) coloursKnown();
      original.run(w, text);
    });
  }

  Add("answer", Takes::Text, 0, [&a](auto&, const std::string& text) { a.answers.push_back(text); });
  Add("answer-cancel", Takes::Nothing, 0, [&a](auto&, auto&) { a.answers.push_back(""); });
  Add("msgbox wait", Takes::Words, 1, [this, &a](auto& w, auto&) {
    a.messageWaitMs = static_cast<unsigned long>(Seconds(w[0]) * 1000);
  });
  Add("expect msgbox", Takes::Text, 0, [this, &a](auto&, const std::string& text) {
    Expect(text, a.messages.empty() ? "(no message box)" : a.messages.back());
  });
  Add("expect msgboxes", Takes::Words, 1,
      [this, &a](auto& w, auto&) { Expect(w[0], std::to_string(a.messages.size())); });
  // The store is the registry, read and written as any tool would.
  Add("store set", Takes::Text, 0, [](auto&, const std::string& text) {
    const auto p = SplitFields(text, 2);
    win32::Win32Store().Put(ui::kFadeStoreApp, p[2], p[0], p[1]);
  });
  Add("store drop", Takes::Text, 0, [](auto&, const std::string& text) {
    const auto p = SplitFields(text, 1);
    win32::Win32Store().Drop(ui::kFadeStoreApp, p[1], p[0]);
  });
  Add("expect stored", Takes::Text, 0, [this, coloursKnown](auto&, const std::string& text) {
    coloursKnown();
    const auto p = SplitFields(text, 2);
    Expect(p[1], win32::Win32Store().Find(ui::kFadeStoreApp, p[2], p[0]).value_or("-"));
  });
}

}  // namespace vulser::scenario
