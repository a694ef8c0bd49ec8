#include "platform/win32/win32_hooks.h"

#include "platform/win32/deadline.h"
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/hook/published_state.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_windows.h"
#include "platform/win32/window_binding.h"

#include <windows.h>
#include <ntsecapi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vulser::win32 {

namespace {

using namespace vulser::hook;

HWND Create(const wchar_t* className, const wchar_t* title, void* object) {
  return CreateWindowExW(0, className, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), object);
}

void Unbind(HWND window) {
  if (window == nullptr) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

}  // namespace

class Win32Hook;

// The window the DLL reports to, the section where we publish what our
// hooks want of each box, and the bookkeeping of which of our hooks watch
// which box: the DLL hears of a box only when the first of our hooks comes
// to it and when the last leaves it, and never in the middle of that box's
// report, where the auto-fade hook's detach and attach cancel out.
class Controller {
 public:
  Controller(Win32HookFactory& factory, HMODULE module, HOOKPROC proc)
      : factory_(factory), module_(module), proc_(proc) {
    window_ = Create(kControllerClass, L"", this);
    if (window_ != nullptr) CreateState();
  }
  ~Controller() {
    if (window_ != nullptr) RemovePropW(window_, kStateProperty);
    if (state_ != nullptr) UnmapViewOfFile(state_);
    if (section_ != nullptr) CloseHandle(section_);
    Unbind(window_);
  }

  void Add(Win32Hook* hook) { hooks_.push_back(hook); }
  void Remove(Win32Hook* hook) { hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end()); }
  unsigned long NextOrder() { return ++order_; }
  // Tells the DLL whether the box is watched, as our hooks' targets say;
  // returns whether it is.
  bool Sync(HWND box);
  // Publishes what our hooks want of their boxes, as they are now.
  void Publish();
  // The box whose report our handlers run now, if any, and the report's token.
  HWND Reporting() const { return reporting_; }
  DWORD ReportToken() const { return reportToken_; }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool Watch(HWND box, DWORD number);
  void Unwatch(HWND box, DWORD number);
  bool SendWatchRequest(HWND service, ULONG_PTR kind, HWND box, DWORD number, unsigned waitMs);
  bool WaitForAttached(HWND box);
  void OnReport(HWND box, DWORD token);
  void OnFadedInPlace(HWND box);
  void CreateState();

  Win32HookFactory& factory_;
  HMODULE module_;
  HOOKPROC proc_;
  HWND window_ = nullptr;
  std::vector<Win32Hook*> hooks_;
  struct Watched {
    HWND box;
    DWORD number;  // of the attach, which its detach carries
  };
  std::vector<Watched> watched_;  // the boxes the DLL watches for us
  HWND reporting_ = nullptr;   // the box whose report our handlers run now
  DWORD reportToken_ = 0;
  unsigned long order_ = 0;
  HWND confirmed_ = nullptr;  // the box the DLL last confirmed
  bool confirmedOk_ = false;
  HANDLE section_ = nullptr;
  PublishedState* state_ = nullptr;  // nullptr: the DLL reports every Enter to us
};

class Win32Hook final : public platform::MessageHook {
 public:
  Win32Hook(Controller& controller, const std::string& name) : controller_(controller) {
    window_ = Create(kHookClass, Widen(name).c_str(), this);
    controller_.Add(this);
  }
  ~Win32Hook() override {
    Detach();
    controller_.Remove(this);
    Unbind(window_);
  }

  void Attach(platform::Hwnd window) override {
    const HWND box = reinterpret_cast<HWND>(window);
    if (box == target_ && box != nullptr) return;
    Detach();
    if (box == nullptr) return;
    target_ = box;
    order_ = controller_.NextOrder();
    // Published before the DLL hears of the box.
    controller_.Publish();
    if (!controller_.Sync(box)) {
      target_ = nullptr;
      controller_.Publish();
    }
  }
  void Detach() override {
    const HWND box = std::exchange(target_, nullptr);
    if (box == nullptr) return;
    controller_.Publish();
    controller_.Sync(box);
  }
  void ActsOnCommandsOnly() override {
    wants_ = kReportCommands;
    controller_.Publish();
  }
  void FadesInPlace(const autofade::Swatches& swatches) override {
    wants_ = kFadeInPlace;
    swatches_ = swatches;
    controller_.Publish();
  }
  // A destroyed window is watched no more.
  platform::Hwnd Target() const override {
    return IsWindow(target_) ? reinterpret_cast<platform::Hwnd>(target_) : 0;
  }

  HWND target() const { return target_; }
  unsigned long order() const { return order_; }
  std::uint32_t wants() const { return wants_; }
  const autofade::Swatches& swatches() const { return swatches_; }
  // Runs one of the handlers: OnMessage or OnFadedInPlace.
  static void Run(const std::function<void()>& handler) {
    if (!handler) return;
    try {
      // A copy: the handler may re-attach this very hook.
      const auto copy = handler;
      copy();
    } catch (...) {
      // Nothing of ours may unwind into the client's window procedure.
    }
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* self = Bound<Win32Hook>(hwnd, message, lParam);
    if (self != nullptr && message == Registered().target) return static_cast<LRESULT>(self->Target());
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

 private:
  Controller& controller_;
  HWND window_ = nullptr;
  HWND target_ = nullptr;
  unsigned long order_ = 0;
  std::uint32_t wants_ = kReportEvery;
  autofade::Swatches swatches_{};
};

LRESULT CALLBACK Controller::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = Bound<Controller>(hwnd, message, lParam);
  const Messages& m = Registered();
  if (self != nullptr && message == m.report) {
    // Taken only with the claim in hand: a report the client gave up on
    // (its event gone, or its claim taken back) changes nothing.
    wchar_t name[48];
    ReportEventName(name, static_cast<DWORD>(wParam));
    const HANDLE claim = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
    if (claim == nullptr) return 0;
    if (WaitForSingleObject(claim, 0) != WAIT_OBJECT_0) {
      CloseHandle(claim);
      return 0;
    }
    ReplyMessage(kTaken);
    self->OnReport(reinterpret_cast<HWND>(lParam), static_cast<DWORD>(wParam));
    SetEvent(claim);
    CloseHandle(claim);
    return 0;
  }
  if (self != nullptr && message == m.faded) {
    self->OnFadedInPlace(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  if (self != nullptr && message == m.attached) {
    self->confirmed_ = reinterpret_cast<HWND>(wParam);
    self->confirmedOk_ = lParam != 0;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Controller::OnReport(HWND box, DWORD token) {
  // Our hooks on that box, newest first. One detached by an earlier
  // handler is skipped, and so is one attached again meanwhile: it hears
  // the next Enter.
  std::vector<std::pair<Win32Hook*, unsigned long>> turn;
  for (Win32Hook* hook : hooks_) {
    if (hook->target() == box) turn.emplace_back(hook, hook->order());
  }
  std::sort(turn.begin(), turn.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const HWND outerBox = std::exchange(reporting_, box);
  const DWORD outerToken = std::exchange(reportToken_, token);
  for (const auto& [hook, order] : turn) {
    const bool still = std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end() && hook->target() == box &&
                       hook->order() == order;
    if (still) Win32Hook::Run(hook->OnMessage);
  }
  reporting_ = outerBox;
  reportToken_ = outerToken;
  Sync(box);
}

void Controller::OnFadedInPlace(HWND box) {
  // Posted, so anyone may send it: it only runs the handler of a hook of
  // ours that fades in that box.
  std::vector<Win32Hook*> faders;
  for (Win32Hook* hook : hooks_) {
    if (hook->target() == box && (hook->wants() & kFadeInPlace) != 0) faders.push_back(hook);
  }
  for (Win32Hook* hook : faders) {
    if (std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end()) Win32Hook::Run(hook->OnFadedInPlace);
  }
}

void Controller::CreateState() {
  // A name no other program can have taken first: one that exists already
  // is not ours.
  for (int attempt = 0; attempt < 8 && section_ == nullptr; ++attempt) {
    DWORD token = 0;
    if (!RtlGenRandom(&token, sizeof token) || token == 0) continue;
    wchar_t name[48];
    StateSectionName(name, token);
    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(PublishedState), name);
    if (section_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(std::exchange(section_, nullptr));
      continue;
    }
    if (section_ == nullptr) return;
    state_ = static_cast<PublishedState*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, sizeof(PublishedState)));
    if (state_ == nullptr) return;
    InitState(*state_, GetCurrentProcessId(), reinterpret_cast<ULONG_PTR>(window_));
    Publish();
    if (!SetPropW(window_, kStateProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(token)))) {
      UnmapViewOfFile(std::exchange(state_, nullptr));
    }
  }
}

void Controller::Publish() {
  if (state_ == nullptr) return;
  std::vector<BoxState> boxes;
  for (const Win32Hook* hook : hooks_) {
    if (hook->target() == nullptr) continue;
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hook->target()));
    auto it = std::find_if(boxes.begin(), boxes.end(), [value](const BoxState& b) { return b.box == value; });
    if (it == boxes.end()) it = boxes.insert(boxes.end(), BoxState{value, 0, 0, {}});
    it->wants |= hook->wants();
    if ((hook->wants() & kFadeInPlace) != 0) it->swatches = hook->swatches();
  }
  hook::Publish(*state_, boxes);
}

bool Controller::Sync(HWND box) {
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(), [](const Watched& w) { return !IsWindow(w.box); }),
                 watched_.end());
  const bool wanted =
      std::any_of(hooks_.begin(), hooks_.end(), [box](const Win32Hook* hook) { return hook->target() == box; });
  const auto it = std::find_if(watched_.begin(), watched_.end(), [box](const Watched& w) { return w.box == box; });
  const bool watched = it != watched_.end();
  // The box whose report runs is settled when the report ends.
  if (wanted == watched || box == reporting_) return watched;
  if (!wanted) {
    const DWORD number = it->number;
    watched_.erase(it);
    Unwatch(box, number);
    return false;
  }
  DWORD number = 0;
  if (!RtlGenRandom(&number, sizeof number) || !Watch(box, number)) return false;
  watched_.push_back({box, number});
  return true;
}

bool Controller::WaitForAttached(HWND box) {
  const Messages& m = Registered();
  const bool sameThread = GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId();
  const Deadline deadline(kAttachWaitMs);
  confirmed_ = nullptr;
  for (;;) {
    MSG msg;
    // Our own box: its thread is this one, so the hook runs when we take the
    // message from the queue.
    if (sameThread && PeekMessageW(&msg, box, m.attach, m.attach, PM_REMOVE)) DispatchMessageW(&msg);
    while (PeekMessageW(&msg, window_, m.attached, m.attached, PM_REMOVE)) DispatchMessageW(&msg);
    if (confirmed_ == box) return confirmedOk_;
    if (deadline.Passed()) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, deadline.Left(), QS_POSTMESSAGE | QS_SENDMESSAGE, 0);
  }
}

bool Controller::SendWatchRequest(HWND service, ULONG_PTR kind, HWND box, DWORD number, unsigned waitMs) {
  WatchRequest request{reinterpret_cast<ULONG_PTR>(window_), reinterpret_cast<ULONG_PTR>(box), number};
  COPYDATASTRUCT copy{kind, sizeof request, &request};
  DWORD_PTR answer = 0;
  return service != nullptr &&
         SendMessageTimeoutW(service, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, waitMs, &answer) &&
         answer == static_cast<DWORD_PTR>(kWatching);
}

bool Controller::Watch(HWND box, DWORD number) {
  if (window_ == nullptr || proc_ == nullptr) return false;
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  if (thread == 0) return false;
  const Messages& m = Registered();
  const auto controller = reinterpret_cast<WPARAM>(window_);
  // Where the DLL is in the box's thread already, its service window answers
  // at once; this works even while that thread waits on our report.
  if (const HWND service = ServiceWindow(thread); service != nullptr) {
    return SendWatchRequest(service, kAttachData, box, number, kAttachWaitMs);
  }
  // Otherwise the hook carries the DLL into the box's thread for the one
  // posted message that asks it to subclass the box, and goes again.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc_, module_, thread);
  if (hook == nullptr) {
    factory_.Refused(GetLastError());
    return false;
  }
  const bool posted = PostMessageW(box, m.attach, controller, number) != 0;
  const DWORD error = posted ? ERROR_TIMEOUT : GetLastError();
  bool watching = posted && WaitForAttached(box);
  UnhookWindowsHookEx(hook);
  // Anyone can post "attached": believed only once the DLL's own service
  // window in that thread says the box is watched.
  if (watching) watching = SendWatchRequest(ServiceWindow(thread), kAttachData, box, number, kAttachWaitMs);
  if (watching) return true;
  // If the request is still queued, this undoes it when it comes.
  PostMessageW(box, m.detach, controller, number);
  // A box that is gone or whose client hangs says nothing about hooks.
  if (IsWindow(box) && !IsHungAppWindow(box)) factory_.Refused(error);
  return false;
}

void Controller::Unwatch(HWND box, DWORD number) {
  // A client that is gone or hung is left to the DLL, which notices when our
  // process goes.
  SendWatchRequest(ServiceWindow(GetWindowThreadProcessId(box, nullptr)), kDetachData, box, number, kDetachWaitMs);
}

namespace {

// Hooks made without the DLL watch nothing.
class InertHook final : public platform::MessageHook {
 public:
  void Attach(platform::Hwnd) override {}
  void Detach() override {}
  platform::Hwnd Target() const override { return 0; }
};

void RegisterClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// Whether we run elevated (Windows Vista on; never on XP, which has no
// such thing and refuses the question).
bool Elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  constexpr auto kTokenElevation = static_cast<TOKEN_INFORMATION_CLASS>(20);
  DWORD elevated = 0, size = 0;
  const bool known = GetTokenInformation(token, kTokenElevation, &elevated, sizeof elevated, &size) != FALSE;
  CloseHandle(token);
  return known && elevated != 0;
}

// An elevated program of ours beside a client that is not: Windows (Vista
// on) drops messages from the lower to the higher unless they are let in;
// only then are they. Looked up at run time, since Windows XP has no such
// call.
void LetClientMessagesIn() {
  if (!Elevated()) return;
  using Filter = BOOL(WINAPI*)(UINT, DWORD);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto filter = user32 != nullptr ? reinterpret_cast<Filter>(reinterpret_cast<void*>(
                                              GetProcAddress(user32, "ChangeWindowMessageFilter")))
                                        : nullptr;
  if (filter == nullptr) return;
  constexpr DWORD kAdd = 1;  // MSGFLT_ADD
  filter(Registered().report, kAdd);
  filter(Registered().attached, kAdd);
  filter(Registered().faded, kAdd);
}

}  // namespace

Win32HookFactory::Win32HookFactory() {
  RegisterClass(kControllerClass, Controller::WindowProc);
  RegisterClass(kHookClass, Win32Hook::WindowProc);
  const std::wstring path = BesideExecutable(kDllName);
  // Never through the search order: only the file beside us.
  HMODULE module = path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error_ = "cannot load vulser-hook.dll from beside the program (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  module_ = module;
  proc_ = reinterpret_cast<void*>(GetProcAddress(module, kGetMessageProcName));
  if (proc_ == nullptr) {
    error_ = "vulser-hook.dll has no hook procedure";
    return;
  }
  LetClientMessagesIn();
  controller_ = std::make_unique<Controller>(*this, module, reinterpret_cast<HOOKPROC>(proc_));
}

Win32HookFactory::~Win32HookFactory() {
  controller_.reset();
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

std::unique_ptr<platform::MessageHook> Win32HookFactory::CreateHook(const std::string& name) {
  if (controller_ == nullptr) return std::make_unique<InertHook>();
  return std::make_unique<Win32Hook>(*controller_, name);
}

void Win32HookFactory::Refused(unsigned long error) {
  if (refused_) return;
  refused_ = true;
  if (onRefused) {
    onRefused("cannot watch the chat room's input box (error " + std::to_string(error) +
              "): Windows keeps the hook out of the chat client, as it does when the client runs as administrator "
              "and the toolbar does not");
  }
}

namespace {

struct RemoteMessage {
  HWND service;
  MessageRequest request;
  DWORD_PTR answer;
};

DWORD WINAPI SendRemoteMessage(void* data) {
  auto* call = static_cast<RemoteMessage*>(data);
  COPYDATASTRUCT copy{kShowMessageData, sizeof call->request, &call->request};
  // As long as the user reads: the client ends the wait when the box closes,
  // or stops answering altogether.
  SendMessageTimeoutW(call->service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                      SMTO_NORMAL | SMTO_ABORTIFHUNG, INFINITE, &call->answer);
  return 0;
}

// The DLL's service window in the client thread whose report our handlers
// run now, and that thread; 0 when there is none.
HWND ReportingService(const Controller* controller, DWORD& thread) {
  const HWND box = controller != nullptr ? controller->Reporting() : nullptr;
  thread = box != nullptr ? GetWindowThreadProcessId(box, nullptr) : 0;
  return thread != 0 ? ServiceWindow(thread) : nullptr;
}

template <std::size_t N>
bool CopyInto(wchar_t (&to)[N], const std::wstring& from) {
  if (from.size() >= N) return false;
  from.copy(to, from.size());
  to[from.size()] = L'\0';
  return true;
}

}  // namespace

bool Win32HookFactory::ShowMessageInReportingClient(const std::wstring& text, const std::wstring& title) {
  DWORD client = 0;
  const HWND service = ReportingService(controller_.get(), client);
  if (service == nullptr) return false;
  RemoteMessage call{service, {}, 0};
  call.request.token = controller_->ReportToken();
  if (!CopyInto(call.request.title, title) || !CopyInto(call.request.text, text)) return false;
  const HANDLE thread = CreateThread(nullptr, 0, SendRemoteMessage, &call, 0, nullptr);
  if (thread == nullptr) return false;
  // Our windows go on being served while the user reads, as under a
  // message box of our own.
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        WaitForSingleObject(thread, INFINITE);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CloseHandle(thread);
  return call.answer == static_cast<DWORD_PTR>(kShown);
}

void Win32HookFactory::RouteReportWrites(Win32WindowSystem& windows) {
  windows.writeElsewhere = [this](platform::Hwnd window, const char* ansi, std::intptr_t& written) {
    return WriteInReportingClient(window, ansi, written);
  };
}

bool Win32HookFactory::WriteInReportingClient(platform::Hwnd window, const char* ansi, std::intptr_t& written) {
  DWORD thread = 0;
  const HWND service = ReportingService(controller_.get(), thread);
  if (service == nullptr || ansi == nullptr ||
      GetWindowThreadProcessId(reinterpret_cast<HWND>(window), nullptr) != thread) {
    return false;
  }
  const WriteRequest request{controller_->ReportToken(), static_cast<ULONG64>(window)};
  std::string data(reinterpret_cast<const char*>(&request), sizeof request);
  data.append(ansi).push_back('\0');
  COPYDATASTRUCT copy{kWriteTextData, static_cast<DWORD>(data.size()), data.data()};
  DWORD_PTR answer = 0;
  written = SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                                SMTO_NORMAL | SMTO_ABORTIFHUNG, kWriteWaitMs, &answer) != 0 &&
            answer == static_cast<DWORD_PTR>(kWritten);
  return true;
}

}  // namespace vulser::win32
