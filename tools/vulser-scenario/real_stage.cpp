// Scenarios on real windows: the stand-in chat client in its own process,
// driven through its control window, and our program's real Windows layer
// and hook DLL. Waits take real time.
#include "stage.h"

#include "chat/chat_bridge.h"
#include "platform/chat_client_classes.h"
#include "win32/text.h"
#include "win32/win32_hooks.h"
#include "win32/win32_windows.h"
#include "real-desktop/standin_driver.h"
#include "real-desktop/toolbar_in_memory.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <stdexcept>

namespace vulser::scenario {

namespace {

using platform::Hwnd;

// One-shot timers on this thread, for `after`: of a window's own, as the
// program's are (our loops call no timer procedure anybody names).
std::map<UINT_PTR, std::function<void()>>& Pending() {
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}

LRESULT CALLBACK TimersProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcW(hwnd, message, wParam, lParam);
  KillTimer(hwnd, wParam);
  const auto it = Pending().find(wParam);
  if (it == Pending().end()) return 0;
  const auto action = std::move(it->second);
  Pending().erase(it);
  action();
  return 0;
}

HWND Timers() {
  static const HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TimersProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"vulser-scenario.timers";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }();
  return window;
}

class RealStage final : public Stage {
 public:
  RealStage(sim::SimDesktop& toolbarClock, const std::string& standinPath)
      : clock_(toolbarClock), standin_(win32::Widen(standinPath)) {
    if (!hooks_.Error().empty()) throw std::runtime_error(hooks_.Error());
  }

  platform::WindowSystem& Windows() override { return windows_; }
  platform::EventLoop& Events() override { return events_; }
  platform::HookFactory& Hooks() override { return toolbarHooks_; }
  bool Simulated() const override { return false; }

  void StartClient() override {
    if (!client_.Start(standin_)) throw std::runtime_error("cannot start the stand-in client");
  }
  void QuitClient() override { client_.Quit(); }
  void OpenDocument(const std::string& name, const std::vector<std::string>& classes) override {
    client_.Open(name, classes);
  }
  void BringDocumentToTop(const std::string& name) override { client_.Command(standin::kFront, name); }
  void CloseDocument(const std::string& name) override { client_.Command(standin::kClose, name); }
  void Type(const std::string& ansi) override {
    if (!client_.Type(ansi, 30, meanwhile)) throw std::runtime_error("the stand-in client does not handle its input");
  }
  void SetBox(const std::string& ansi) override {
    if (const Hwnd box = RoomBoxOf(TopDocument()); box != 0) {
      windows_.SendMessageA(box, platform::kWmSetText, 0, reinterpret_cast<std::intptr_t>(ansi.c_str()));
    }
  }
  void OverReport(int extra) override { client_.Command(standin::kOverReport, std::to_string(extra)); }
  std::vector<std::string> Received() override {
    std::vector<std::string> lines;
    for (auto& line : client_.Received()) lines.push_back(std::move(line.bytes));
    return lines;
  }
  std::string BoxText() override { return Text(RoomBoxOf(TopChatRoom())); }
  std::string DisplayText() override { return Text(DisplayOf(TopChatRoom())); }

  void Wait(double seconds) override {
    events_.DoEvents();
    platform::RunEventsFor(events_, seconds);
    clock_.Wait(seconds);
  }
  void After(double seconds, std::function<void()> action) override {
    static UINT_PTR next = 0;
    if (SetTimer(Timers(), ++next, static_cast<UINT>(seconds * 1000 + 0.5), nullptr) != 0) {
      Pending()[next] = std::move(action);
    }
  }

 private:
  // The stand-in's windows, found as the program finds them.
  Hwnd Mdi() {
    namespace cls = platform::client_class;
    return windows_.FindWindowExA(windows_.FindWindowA(cls::kFrame), 0, cls::kMdiClient);
  }
  Hwnd TopDocument() { return windows_.GetWindow(Mdi(), platform::kGwChild); }
  Hwnd RoomBoxOf(Hwnd document) { return chat_.FindRoomBox(document); }
  Hwnd DisplayOf(Hwnd document) { return chat_.FindChatDisplay(document); }
  Hwnd TopChatRoom() {
    for (Hwnd doc = TopDocument(); doc != 0; doc = windows_.GetWindow(doc, platform::kGwHwndNext)) {
      if (RoomBoxOf(doc) != 0) return doc;
    }
    return 0;
  }
  // A box's bytes, read as the program reads them, on any code page; the
  // NULs of a box that claims more than it has are left out.
  std::string Text(Hwnd window) {
    if (window == 0) return {};
    std::string text = chat_.GetBoxText(window);
    text.resize(std::strlen(text.c_str()));
    return windows_.ToAnsi(text);
  }

  sim::SimDesktop& clock_;
  std::wstring standin_;
  win32::Win32WindowSystem windows_;
  win32::Win32EventLoop events_;
  win32::Win32Hooks hooks_;
  real::HooksOfAToolbarInMemory toolbarHooks_{hooks_.Controller()};
  chat::ChatBridge chat_{windows_, events_};  // its box lookups
  standin::Driver client_;
};

}  // namespace

std::unique_ptr<Stage> MakeRealStage(sim::SimDesktop& toolbarClock, const std::string& standinPath) {
  return std::make_unique<RealStage>(toolbarClock, standinPath);
}

}  // namespace vulser::scenario
