// Scenarios on real windows: the stand-in chat client in its own process,
// driven through its control window, and our program's real Windows layer
// and hook DLL. Waits take real time.
#include "stage.h"

#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_windows.h"
#include "standin_control.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace vulser::scenario {

namespace {

using platform::Hwnd;

std::wstring Widen(const std::string& text) {
  std::wstring out(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  return out;
}

// One-shot timers on this thread, for `after`.
std::map<UINT_PTR, std::function<void()>>& Pending() {
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}

void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  const auto it = Pending().find(id);
  if (it == Pending().end()) return;
  const auto action = std::move(it->second);
  Pending().erase(it);
  action();
}

class RealStage final : public Stage {
 public:
  RealStage(sim::SimDesktop& toolbarClock, std::string standinPath)
      : clock_(toolbarClock), standin_(std::move(standinPath)) {
    if (!hooks_.Error().empty()) throw std::runtime_error(hooks_.Error());
    wchar_t dir[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, dir);
    log_ = std::wstring(dir) + L"vulser-standin-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log_.c_str());
    pendingMessage_ = RegisterWindowMessageA(standin::kPendingMessage);
  }
  ~RealStage() override {
    QuitClient();
    DeleteFileW(log_.c_str());
  }

  platform::WindowSystem& Windows() override { return windows_; }
  platform::EventLoop& Events() override { return events_; }
  platform::HookFactory& Hooks() override { return hooks_; }
  bool Simulated() const override { return false; }

  void StartClient() override;
  void QuitClient() override;
  void OpenDocument(const std::string& name, const std::vector<std::string>& classes) override {
    std::string words = name;
    for (const auto& c : classes) words += " " + c;
    Command(standin::kOpen, words);
  }
  void BringDocumentToTop(const std::string& name) override { Command(standin::kFront, name); }
  void CloseDocument(const std::string& name) override { Command(standin::kClose, name); }
  void Type(const std::string& ansi) override;
  void SetBox(const std::string& ansi) override {
    if (const Hwnd box = InputBoxOf(TopDocument()); box != 0) {
      windows_.SendMessageA(box, platform::kWmSetText, 0, reinterpret_cast<std::intptr_t>(ansi.c_str()));
    }
  }
  void OverReport(int extra) override { Command(standin::kOverReport, std::to_string(extra)); }
  std::vector<std::string> Received() override;
  std::string BoxText() override { return Text(InputBoxOf(TopChatRoom())); }
  std::string DisplayText() override { return Text(DisplayOf(TopChatRoom())); }

  void Wait(double seconds) override {
    const double deadline = events_.Now() + seconds;
    do {
      events_.DoEvents();
      events_.WaitForEvents(deadline);
    } while (events_.Now() < deadline);
    clock_.Wait(seconds);
  }
  void After(double seconds, std::function<void()> action) override {
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000 + 0.5), RunLater);
    if (id != 0) Pending()[id] = std::move(action);
  }

 private:
  bool Command(unsigned command, const std::string& data);
  // The stand-in's windows, found as the program finds them.
  Hwnd Mdi() {
    return windows_.FindWindowExA(windows_.FindWindowA("AOL Frame25"), 0, "MDIClient");
  }
  Hwnd TopDocument() { return windows_.GetWindow(Mdi(), platform::kGwChild); }
  Hwnd RichBox(Hwnd document, int which) {
    Hwnd box = 0;
    for (int i = 0; i < which && document != 0; ++i) {
      box = windows_.FindWindowExA(document, box, "RICHCNTL");
      if (box == 0) return 0;
    }
    return box;
  }
  Hwnd InputBoxOf(Hwnd document) { return RichBox(document, 2); }
  Hwnd DisplayOf(Hwnd document) { return RichBox(document, 1); }
  Hwnd TopChatRoom() {
    for (Hwnd doc = TopDocument(); doc != 0; doc = windows_.GetWindow(doc, platform::kGwHwndNext)) {
      if (InputBoxOf(doc) != 0) return doc;
    }
    return 0;
  }
  std::string Text(Hwnd window) {
    if (window == 0) return {};
    const auto length = windows_.SendMessageA(window, platform::kWmGetTextLength, 0, 0);
    std::string text(static_cast<std::size_t>(std::max<std::intptr_t>(length, 0)) + 1, '\0');
    windows_.SendMessageA(window, platform::kWmGetText, text.size(), reinterpret_cast<std::intptr_t>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  sim::SimDesktop& clock_;
  std::string standin_;
  std::wstring log_;
  win32::Win32WindowSystem windows_;
  win32::Win32EventLoop events_;
  win32::Win32HookFactory hooks_;
  UINT pendingMessage_ = 0;
  HANDLE process_ = nullptr;
  HWND control_ = nullptr;
};

void RealStage::StartClient() {
  if (process_ != nullptr) return;
  std::wstring line = L"\"" + Widen(standin_) + L"\" \"" + log_ + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    throw std::runtime_error("cannot start the stand-in client " + standin_);
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  // Its control window tells us it is ready.
  const double deadline = events_.Now() + 20;
  while (control_ == nullptr && events_.Now() < deadline) {
    for (HWND w = FindWindowExA(nullptr, nullptr, standin::kControlClass, nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, standin::kControlClass, nullptr)) {
      DWORD pid = 0;
      if (GetWindowThreadProcessId(w, &pid) && pid == pi.dwProcessId) control_ = w;
    }
    if (control_ == nullptr) events_.WaitForEvents(events_.Now() + 0.01);
  }
  if (control_ == nullptr) throw std::runtime_error("the stand-in client did not come up");
}

void RealStage::QuitClient() {
  if (process_ == nullptr) return;
  Command(standin::kQuit, "");
  // Serve our own messages meanwhile: its windows may still talk to our hooks.
  const double deadline = events_.Now() + 10;
  while (events_.Now() < deadline &&
         MsgWaitForMultipleObjectsEx(1, &process_, 50, QS_ALLINPUT, 0) != WAIT_OBJECT_0) {
    events_.DoEvents();
  }
  if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
  CloseHandle(process_);
  process_ = nullptr;
  control_ = nullptr;
}

bool RealStage::Command(unsigned command, const std::string& data) {
  if (control_ == nullptr) return false;
  COPYDATASTRUCT copy{};
  copy.dwData = command;
  copy.cbData = static_cast<DWORD>(data.size());
  copy.lpData = const_cast<char*>(data.data());
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(control_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 10000,
                             &answer) != 0 &&
         answer == 1;
}

void RealStage::Type(const std::string& ansi) {
  if (!Command(standin::kType, ansi)) return;
  // The characters are posted; wait until the box has handled them all,
  // serving the hook reports they raise.
  const double deadline = events_.Now() + 30;
  for (;;) {
    DWORD_PTR pending = 0;
    if (!SendMessageTimeoutA(control_, pendingMessage_, 0, 0, SMTO_NORMAL, 10000, &pending) || pending == 0) return;
    if (events_.Now() > deadline) throw std::runtime_error("the stand-in client does not handle its input");
    events_.DoEvents();
    events_.WaitForEvents(events_.Now() + 0.001);
  }
}

std::vector<std::string> RealStage::Received() {
  std::vector<std::string> lines;
  std::ifstream in(std::filesystem::path(log_), std::ios::binary);
  std::string entry;
  while (std::getline(in, entry)) {
    const auto blank = entry.rfind(' ');
    std::string bytes;
    for (std::size_t i = blank + 1; i + 1 < entry.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(entry.substr(i, 2), nullptr, 16));
    }
    lines.push_back(std::move(bytes));
  }
  return lines;
}

}  // namespace

std::unique_ptr<Stage> MakeRealStage(sim::SimDesktop& toolbarClock, const std::string& standinPath) {
  return std::make_unique<RealStage>(toolbarClock, standinPath);
}

}  // namespace vulser::scenario
