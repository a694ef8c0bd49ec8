#include "win32/win32_hook_channel.h"

#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "win32/window_binding.h"
#include "win32/win32_windows.h"
#include "win32/deadline.h"
#include "wincommon/random.h"
#include "wincommon/wire.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vulser::win32 {

namespace {

using namespace vulser::wire;

// Tokens the client posted us when it froze us, not yet heard back: more
// than one frozen spell leaves.
constexpr std::size_t kThawsKept = 8;
constexpr unsigned kThawWaitMs = 2000;

HWND Create(const wchar_t* className, const wchar_t* title, void* object) {
  const HWND window =
      CreateWindowExW(0, className, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) BindObject(window, object);
  return window;
}

// Its object goes first: the window's last messages find none.
void Unbind(HWND window) {
  if (window == nullptr) return;
  UnbindObject(window);
  DestroyOwnWindow(window);
}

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

BOOL CALLBACK AddIfEnabled(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

template <std::size_t N>
bool CopyInto(wchar_t (&to)[N], const std::wstring& from) {
  if (from.size() >= N) return false;
  from.copy(to, from.size());
  to[from.size()] = L'\0';
  return true;
}

HWND AsWindow(std::uint64_t value) { return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value)); }
DWORD ThreadOf(HWND window) { return GetWindowThreadProcessId(window, nullptr); }

}  // namespace

Channel::Channel(HMODULE module, HOOKPROC proc, std::function<void(Refusal, unsigned long error)> refused)
    : module_(module), proc_(proc), refused_(std::move(refused)), controller_(*this) {
  window_ = Create(kControllerClass, L"", this);
}

Channel::~Channel() { Unbind(window_); }

// Nothing from outside ends our controller window; should it be gone all
// the same, a new one takes its place.
bool Channel::Renew() {
  if (::IsWindow(window_) && ThreadOf(window_) == GetCurrentThreadId() && BoundObject<Channel>(window_) == this) {
    return false;
  }
  window_ = Create(kControllerClass, L"", this);
  return true;
}

bool Channel::DrawNumber(std::uint32_t& number) { return wincommon::DrawRandom(&number, sizeof number); }

void Channel::HookMade(platform::MessageHook& hook, const std::string& name) {
  hookWindows_.emplace_back(&hook, Create(kHookClass, Widen(name).c_str(), &hook));
}

void Channel::HookGone(platform::MessageHook& hook) {
  for (auto it = hookWindows_.begin(); it != hookWindows_.end(); ++it) {
    if (it->first != &hook) continue;
    Unbind(it->second);
    hookWindows_.erase(it);
    return;
  }
}

LRESULT CALLBACK Channel::HookWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* hook = BoundObject<platform::MessageHook>(hwnd);
  if (hook != nullptr && message == TargetMessage()) return static_cast<LRESULT>(hook->Target());
  if (hook != nullptr && RefusedOrder(message)) return 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Channel::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = BoundObject<Channel>(hwnd);
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  const Messages& m = Registered();
  if (message == WM_COPYDATA && lParam != 0) return self->OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  // Posted, by anyone: a notice counts only with a key of ours, a token
  // only where the DLL drew it.
  const std::uint64_t halves = (static_cast<std::uint64_t>(static_cast<DWORD>(lParam)) << 32) |
                               static_cast<DWORD>(wParam);
  if (message == m.faded) {
    self->controller_.OnFadedNotice(halves);
    return 0;
  }
  if (message == m.frozen) {
    self->Thaw(halves);
    return 0;
  }
  if (message == m.watchAnswer) {
    self->OnWatchAnswer(reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam));
    return 0;
  }
  if (RefusedOrder(message)) return 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Anyone may send these: a confirm counts only for the watch we are asking
// for, a report only once the DLL lets us claim it.
LRESULT Channel::OnCopyData(const COPYDATASTRUCT& data) {
  ConfirmRequest confirm;
  if (data.dwData == kConfirmData && ReadCopyData(data, confirm)) return OnConfirm(confirm);
  ReportRequest report;
  if (data.dwData == kReportData && ReadCopyData(data, report)) OnReport(report);
  return 0;
}

LRESULT Channel::OnConfirm(const ConfirmRequest& confirm) {
  const DWORD thread = ThreadOf(AsWindow(confirm.box));
  if (controller_.Confirm(static_cast<platform::Hwnd>(confirm.box), confirm.number, confirm.keys)) {
    Learn(thread, AsWindow(confirm.service));
    return kConfirmed;
  }
  return 0;
}

// The service of the box's thread is looked up while the box is there: its
// room may close while our handlers run.
void Channel::OnReport(const ReportRequest& report) {
  const DWORD thread = ThreadOf(AsWindow(report.box));
  const HWND service = ServiceOf(thread);
  // Taken only with the claim in hand: a report the client gave up on, or
  // that no DLL of ours sent, changes nothing.
  const TokenRequest token{report.token};
  if (SendToService(service, kClaimData, &token, sizeof token, kClaimWaitMs) != kClaimed) return;
  ReplyMessage(kReportTaken);
  reports_.emplace_back(static_cast<platform::Hwnd>(report.box), service);
  controller_.OnReport(static_cast<platform::Hwnd>(report.box), report.token);
  reports_.pop_back();
  SendToService(service, kDoneData, &token, sizeof token, kClaimWaitMs);
}

HWND Channel::ServiceOfReport(platform::Hwnd box) const {
  for (auto it = reports_.rbegin(); it != reports_.rend(); ++it) {
    if (it->first == box) return it->second;
  }
  return nullptr;
}

// Believed only of the box we are bringing the DLL in for: of any other,
// a stranger could name a window of its own, in a thread of its own, as
// the service there, and be sent the tokens that thaw us.
void Channel::OnWatchAnswer(HWND box, HWND service) {
  if (box != nullptr && box == bringing_ && Learn(ThreadOf(box), service)) answered_ = box;
}

HWND Channel::ServiceOf(DWORD thread) {
  const auto it = std::find_if(services_.begin(), services_.end(), [thread](const auto& s) { return s.first == thread; });
  if (it == services_.end()) return nullptr;
  if (IsServiceWindow(it->second, thread)) return it->second;
  services_.erase(it);
  return nullptr;
}

bool Channel::Learn(DWORD thread, HWND service) {
  if (!IsServiceWindow(service, thread)) return false;
  const auto it = std::find_if(services_.begin(), services_.end(), [thread](const auto& s) { return s.first == thread; });
  if (it != services_.end()) {
    it->second = service;
  } else {
    services_.emplace_back(thread, service);
    SendThaws();
  }
  return true;
}

LRESULT Channel::SendToService(HWND service, ULONG_PTR kind, const void* data, DWORD size, unsigned waitMs) {
  COPYDATASTRUCT copy{kind, size, const_cast<void*>(data)};
  DWORD_PTR answer = 0;
  if (service == nullptr ||
      !SendMessageTimeoutW(service, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&copy),
                           SMTO_NORMAL | SMTO_ABORTIFHUNG, waitMs, &answer)) {
    return 0;
  }
  return static_cast<LRESULT>(answer);
}

void Channel::Thaw(std::uint64_t token) {
  if (std::find(thaws_.begin(), thaws_.end(), token) != thaws_.end()) return SendThaws();
  if (thaws_.size() >= kThawsKept) thaws_.erase(thaws_.begin());
  thaws_.push_back(token);
  SendThaws();
}

// Each token to every service we know, not only until one says it drew it:
// a window that poses as one could say so of any. One none of them knows is
// kept (it may be of a thread whose service we learn later) until newer
// ones push it out.
void Channel::SendThaws() {
  for (auto token = thaws_.begin(); token != thaws_.end();) {
    bool heard = false;
    for (std::size_t i = services_.size(); i-- > 0;) {
      const HWND service = ServiceOf(services_[i].first);
      const TokenRequest request{*token};
      heard = (service != nullptr &&
               SendToService(service, kThawData, &request, sizeof request, kThawWaitMs) == kThawed) ||
              heard;
    }
    token = heard ? thaws_.erase(token) : token + 1;
  }
}

bool Channel::Tell(platform::Hwnd box, const enter::Secret& secret, std::uint64_t serial,
                   const enter::BoxState& state) {
  const TellRequest request{reinterpret_cast<ULONG_PTR>(window_), static_cast<ULONG64>(box), secret, serial, state};
  return SendToService(ServiceOf(ThreadOf(reinterpret_cast<HWND>(box))), kTellData, &request, sizeof request,
                       kTellWaitMs) == kTellTaken;
}

// The DLL's answer that it is in the box's thread, with its service window,
// which nobody else can make there.
bool Channel::BringIn(HWND box, DWORD thread, DWORD number) {
  const Messages& m = Registered();
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc_, module_, thread);
  if (hook == nullptr) {
    refused_(Refusal::kKeptOut, GetLastError());
    return false;
  }
  // The hook carries the DLL into the box's thread for this one posted
  // message, which the box never sees.
  const bool posted = PostMessageW(box, m.watch, reinterpret_cast<WPARAM>(window_), static_cast<LPARAM>(number)) != 0;
  const DWORD error = posted ? ERROR_TIMEOUT : GetLastError();
  bool in = false;
  if (posted) {
    const bool sameThread = thread == GetCurrentThreadId();
    const Deadline deadline(kWatchWaitMs);
    answered_ = nullptr;
    const HWND outer = std::exchange(bringing_, box);
    for (;;) {
      MSG msg;
      // Our own box: its thread is this one, so the hook runs when we take
      // the message from the queue.
      if (sameThread && PeekMessageW(&msg, box, m.watch, m.watch, PM_REMOVE)) DispatchMessageW(&msg);
      while (PeekMessageW(&msg, window_, m.watchAnswer, m.watchAnswer, PM_REMOVE)) DispatchMessageW(&msg);
      in = answered_ == box && ServiceOf(thread) != nullptr;
      // A watch asked for through the hook counts once the box says so: an
      // answer may be to a stranger's request posted there meanwhile.
      if (in && number != 0 && !WatchedFor(box).value_or(false)) {
        in = false;
        answered_ = nullptr;
      }
      if (in || deadline.Passed()) break;
      MsgWaitForMultipleObjectsEx(0, nullptr, deadline.Left(), QS_POSTMESSAGE | QS_SENDMESSAGE, 0);
    }
    bringing_ = outer;
  }
  UnhookWindowsHookEx(hook);
  // A box that is gone or whose client hangs says nothing about hooks, nor
  // does a watch the DLL refused.
  if (!in && number == 0 && ::IsWindow(box) && !IsHungAppWindow(box)) refused_(Refusal::kKeptOut, error);
  return in;
}

LRESULT Channel::SendWatchRequest(ULONG_PTR kind, HWND box, DWORD number, unsigned waitMs) {
  const WatchRequest request{reinterpret_cast<ULONG_PTR>(window_), reinterpret_cast<ULONG_PTR>(box), number};
  return SendToService(ServiceOf(ThreadOf(box)), kind, &request, sizeof request, waitMs);
}

bool Channel::Watch(platform::Hwnd window, std::uint32_t number) {
  const auto box = reinterpret_cast<HWND>(window);
  if (window_ == nullptr || proc_ == nullptr) return false;
  const DWORD thread = ThreadOf(box);
  if (thread == 0) return false;
  // Where the DLL is in the box's thread already, its service window answers
  // at once; this works even while that thread waits on our report.
  if (ServiceOf(thread) == nullptr && !BringIn(box, thread, 0)) return false;
  SendThaws();
  const LRESULT answer = SendWatchRequest(kWatchData, box, number, kWatchWaitMs);
  if (answer == kWatching) return true;
  // The client waits on us for something else right now (a stranger may
  // ask in our name without end): asked again through the hook, at the top
  // of the client's loop, where nobody's wait is under ours.
  if (answer == kAskedAlready && number != 0 && BringIn(box, thread, number)) return true;
  // An answer we did not hear in time may have been a yes.
  SendWatchRequest(kUnwatchData, box, number, kUnwatchWaitMs);
  if (answer == kNotOurProgram) refused_(Refusal::kNotOurProgram, 0);
  return false;
}

// Through the box's chain of procedures: only our subclass answers yes.
std::optional<bool> Channel::WatchedFor(HWND box) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(box, Registered().watching, reinterpret_cast<WPARAM>(window_), 0,
                           SMTO_NORMAL | SMTO_ABORTIFHUNG, kWatchWaitMs, &answer)) {
    return std::nullopt;
  }
  return answer == static_cast<DWORD_PTR>(kWatching);
}

bool Channel::StillWatched(platform::Hwnd window) {
  const auto box = reinterpret_cast<HWND>(window);
  // The DLL's service window gone, whatever took it: the box is watched
  // anew, which makes another.
  if (ServiceOf(ThreadOf(box)) == nullptr) return !::IsWindow(box);
  // A client that does not answer says nothing.
  return WatchedFor(box).value_or(true);
}

void Channel::Unwatch(platform::Hwnd window, std::uint32_t number) {
  // A client that is gone or hung is left to the DLL, which notices when our
  // process goes.
  SendWatchRequest(kUnwatchData, reinterpret_cast<HWND>(window), number, kUnwatchWaitMs);
}

// Our windows are served while the user reads, as under a message box of
// our own, and take no input meanwhile, as a message box's owner does not.
std::optional<bool> Channel::ShowMessage(platform::Hwnd box, std::uint64_t token, const std::string& text,
                                         const std::string& title) {
  const HWND service = ServiceOfReport(box);
  if (service == nullptr) return std::nullopt;
  RemoteMessage call{service, {}, 0};
  call.request.token = token;
  if (!CopyInto(call.request.title, Widen(title)) || !CopyInto(call.request.text, Widen(text))) return std::nullopt;
  const HANDLE thread = CreateThread(nullptr, 0, SendRemoteMessage, &call, 0, nullptr);
  if (thread == nullptr) return std::nullopt;
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), AddIfEnabled, reinterpret_cast<LPARAM>(&disabled));
  for (const HWND window : disabled) EnableWindow(window, FALSE);
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    if (!ServeQueuedMessages()) {
      WaitForSingleObject(thread, INFINITE);
      break;
    }
  }
  CloseHandle(thread);
  for (const HWND window : disabled) EnableWindow(window, TRUE);
  return call.answer == static_cast<DWORD_PTR>(kShown);
}

std::optional<bool> Channel::Write(platform::Hwnd box, std::uint64_t token, platform::Hwnd window, const char* ansi) {
  const HWND service = ServiceOfReport(box);
  if (service == nullptr || GetWindowThreadProcessId(reinterpret_cast<HWND>(window), nullptr) !=
                                GetWindowThreadProcessId(service, nullptr)) {
    return std::nullopt;
  }
  const WriteRequest request{token, static_cast<std::uint64_t>(window)};
  std::string data(reinterpret_cast<const char*>(&request), sizeof request);
  data.append(ansi).push_back('\0');
  COPYDATASTRUCT copy{kWriteTextData, static_cast<DWORD>(data.size()), data.data()};
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kWriteWaitMs, &answer) != 0 &&
         answer == static_cast<DWORD_PTR>(kWritten);
}

}  // namespace vulser::win32
