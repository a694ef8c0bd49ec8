// The toolbar steps against the real program. What a real desktop cannot
// do or show from outside (a forced random value, the hidden state of the
// hooks, timers and menu marks, the drawn preview, a drag) is skipped.
#include "real_app.h"

#include "platform/win32/deadline.h"
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_store.h"
#include "platform/win32/win32_windows.h"
#include "runner.h"
#include "ui/layout.h"

#include <windows.h>

#include <cmath>
#include <stdexcept>

namespace vulser::scenario {

namespace {

constexpr wchar_t kFormClass[] = L"tovrek-vulser.form";
constexpr wchar_t kPromptClass[] = L"tovrek-vulser.prompt";
constexpr wchar_t kMessageBoxClass[] = L"#32770";
constexpr wchar_t kMenuClass[] = L"#32768";
constexpr int kFirstControlId = 100;  // the form numbers its controls from here, in layout order

int Dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Waits, serving our own messages (the colour windows paint meanwhile).
void Pause(DWORD millis) {
  static win32::Win32EventLoop events;
  platform::RunEventsFor(events, millis / 1000.0);
}


// A small window of one colour, for the program to pick from the screen.
HWND ColourPatch(int x, int y, Colour colour) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"tovrek-vulser.patch";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND patch = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"tovrek-vulser.patch", L"",
                               WS_POPUP, x - 3, y - 3, 7, 7, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetClassLongPtrW(patch, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(CreateSolidBrush(colour)));
  ShowWindow(patch, SW_SHOWNOACTIVATE);
  UpdateWindow(patch);
  return patch;
}

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (GetDlgCtrlID(window) != search->id) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

RealApp::~RealApp() {
  if (process_ != nullptr) {
    // Its end also ends a message still being handled.
    TerminateProcess(process_, 0);
    WaitForSingleObject(process_, 5000);
    CloseHandle(process_);
  }
  if (sending_ != nullptr) {
    WaitForSingleObject(sending_, 5000);
    CloseHandle(sending_);
  }
}

double RealApp::Start() {
  win32::Win32Store().DropAll(ui::kFadeStoreApp);  // each file starts with no saved fades, as in memory
  std::wstring line = L"\"" + path_ + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    throw std::runtime_error("cannot start the program");
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  id_ = pi.dwProcessId;
  const win32::Deadline deadline(20000);
  while ((form_ = Shown(kFormClass)) == nullptr) {
    if (deadline.Passed() || Ended()) throw std::runtime_error("the toolbar did not show");
    Pause(2);
  }
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
}

bool RealApp::Ended() { return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

namespace {

// A shown top-level window of that process and class, or 0.
HWND ShownBy(const wchar_t* className, DWORD processId) {
  for (HWND w = FindWindowExW(nullptr, nullptr, className, nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, className, nullptr)) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(w, &pid) && pid == processId && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The chat client's process: the program shows the command list there.
DWORD ClientProcess() {
  DWORD pid = 0;
  const HWND frame = FindWindowW(L"AOL Frame25", nullptr);
  return frame != nullptr && GetWindowThreadProcessId(frame, &pid) ? pid : 0;
}

}  // namespace

void* RealApp::Shown(const wchar_t* className) { return ShownBy(className, id_); }

void* RealApp::Control(const std::string& name) {
  if (const auto it = controls_.find(name); it != controls_.end()) return it->second;
  const auto& controls = ui::VulseLayout().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name != name) continue;
    // Labels of the title strip sit inside it: search the whole tree.
    ChildSearch search{kFirstControlId + static_cast<int>(i), nullptr};
    EnumChildWindows(static_cast<HWND>(form_), FindChild, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) break;
    return controls_[name] = search.found;
  }
  throw BadStep{"no control " + name};
}

namespace {

struct Delivery {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

DWORD WINAPI Deliver(void* data) {
  const Delivery d = *static_cast<Delivery*>(data);
  delete static_cast<Delivery*>(data);
  SendMessageW(d.window, d.message, d.wParam, d.lParam);
  return 0;
}

}  // namespace

void RealApp::Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  Settle();
  auto* delivery = new Delivery{static_cast<HWND>(window), message, wParam, lParam};
  sending_ = CreateThread(nullptr, 0, Deliver, delivery, 0, nullptr);
  if (sending_ == nullptr) {
    delete delivery;
    throw std::runtime_error("cannot start a thread");
  }
  Settle();
}

bool RealApp::AnswerDialogs() {
  // Waits until the window answered is gone, so no box is answered twice.
  const auto close = [](HWND window, WPARAM command) {
    PostMessageW(window, WM_COMMAND, command, 0);
    for (int i = 0; i < 1000 && IsWindow(window) && IsWindowVisible(window); ++i) Pause(2);
  };
  if (HWND prompt = static_cast<HWND>(Shown(kPromptClass)); prompt != nullptr) {
    std::string answer;
    if (!answers.empty()) answer = std::move(answers.front()), answers.pop_front();
    SetDlgItemTextW(prompt, 100, win32::Widen(answer).c_str());
    close(prompt, answer.empty() ? IDCANCEL : IDOK);
    return true;
  }
  HWND box = static_cast<HWND>(Shown(kMessageBoxClass));
  if (box == nullptr) box = ShownBy(kMessageBoxClass, ClientProcess());
  if (box != nullptr) {
    // The user reads it first.
    if (box != reading_) reading_ = box, readSince_ = GetTickCount();
    if (GetTickCount() - readSince_ < messageWaitMs) return false;
    wchar_t text[4096] = {};
    // The text's control: 0xFFFF on Windows, 100 under Wine.
    if (GetDlgItemTextW(box, 0xFFFF, text, 4096) == 0) GetDlgItemTextW(box, 100, text, 4096);
    messages.push_back(win32::Narrow(text));
    close(box, IDOK);
    return true;
  }
  return false;
}

void RealApp::Settle() {
  const win32::Deadline deadline(30000);
  while (sending_ != nullptr) {
    if (WaitForSingleObject(sending_, 0) == WAIT_OBJECT_0) {
      CloseHandle(sending_);
      sending_ = nullptr;
      break;
    }
    if (deadline.Passed()) throw std::runtime_error("the program does not finish handling a message");
    if (AnswerDialogs()) continue;
    if (Shown(kMenuClass) != nullptr) return;
    Pause(2);
  }
}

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
  // After a random value that could not be forced, the colours are unknown.
  const auto coloursKnown = [this] {
    if (coloursUnknown_) throw Unplayable{"the colours came from a random value that could not be forced"};
  };

  Add("app start", Takes::Nothing, 0, [this, &a](auto&, auto&) {
    if (a.Form() != nullptr) throw BadStep{"the toolbar runs already"};
    out_ << "  (the toolbar showed after " << std::lround(a.Start() * 1000) << " ms)\n";
  });
  Add("click", Takes::Words, 1, [this, running, hwnd](auto& w, auto&) {
    RealApp& app = running();
    const auto& menu = ui::VulseLayout().menu;
    for (std::size_t i = 0; i < menu.size(); ++i) {
      if (menu[i].first != w[0]) continue;
      // The colour-count menu, opened by its label if it is not open yet.
      if (app.Shown(L"#32768") == nullptr) Step("click Label14");
      HWND popup = static_cast<HWND>(app.Shown(L"#32768"));
      if (popup == nullptr) throw std::runtime_error("the colour-count menu did not open");
      // Its caption is its key; a key that comes before the menu listens is
      // given again.
      for (int tries = 0; tries < 20 && app.Shown(L"#32768") != nullptr; ++tries) {
        PostMessageW(popup, WM_CHAR, menu[i].second[0], 0);
        for (int k = 0; k < 50 && app.Shown(L"#32768") != nullptr; ++k) Pause(5);
      }
      return app.Settle();
    }
    HWND label = hwnd(w[0]);
    app.Send(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    app.Send(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  });
  Add("press", Takes::Words, 2, [this, running, hwnd](auto& w, auto&) {
    RealApp& app = running();
    const platform::MouseButton button = ParseButton(w[1]);
    if (w[0] == "Label1" && button == platform::MouseButton::Left) throw Unplayable{"a drag needs a real mouse"};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    pressed_[w[0]] = button;
    app.Send(hwnd(w[0]), kDown[static_cast<int>(button)], 0, MAKELPARAM(2, 2));
  });
  Add("release", Takes::Words, 1, [this, running, hwnd](auto& w, auto&) {
    RealApp& app = running();
    const auto it = pressed_.find(w[0]);
    if (it == pressed_.end()) throw Unplayable{"no button of ours is down on " + w[0]};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    const UINT up = kUp[static_cast<int>(it->second)];
    pressed_.erase(it);
    app.Send(hwnd(w[0]), up, 0, MAKELPARAM(2, 2));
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
  Add("pixel", Takes::Words, 3, [this](auto& w, auto&) {
    if (w[2] == "none") throw Unplayable{"every pixel of a real screen can be read"};
    patches_.push_back(ColourPatch(Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach),
                                        ParseColour(w[2])));
    Pause(50);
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
      HDC screen = GetDC(nullptr);
      actual = ColourText(GetPixel(screen, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2) & 0xFFFFFF);
      ReleaseDC(nullptr, screen);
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
    const int dpi = Dpi();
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
