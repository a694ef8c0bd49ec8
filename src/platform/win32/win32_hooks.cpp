#include "platform/win32/win32_hooks.h"

#include "platform/win32/deadline.h"
#include "platform/win32/hook/hook_protocol.h"
#include "platform/hook_controller.h"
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
namespace inclient = vulser::inclient;

HWND Create(const wchar_t* className, const wchar_t* title, void* object) {
  return CreateWindowExW(0, className, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), object);
}

void Unbind(HWND window) {
  if (window == nullptr) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

}  // namespace

// The channel to our DLL in the chat client: the window the DLL reports
// to, the controller, and the section where we publish what our hooks want
// of each box. The controller's bookkeeping (platform/hook_controller.h)
// decides when a box is watched.
class Channel final : public platform::HookChannel {
 public:
  Channel(Win32HookFactory& factory, HMODULE module, HOOKPROC proc)
      : factory_(factory), module_(module), proc_(proc), controller_(*this) {
    window_ = Create(kControllerClass, L"", this);
    if (window_ != nullptr) CreateState();
  }
  ~Channel() override {
    if (window_ != nullptr) RemovePropW(window_, kStateProperty);
    if (state_ != nullptr) UnmapViewOfFile(state_);
    if (section_ != nullptr) CloseHandle(section_);
    Unbind(window_);
  }

  platform::HookController& Controller() { return controller_; }

  bool Watch(platform::Hwnd box, std::uint32_t number) override;
  void Unwatch(platform::Hwnd box, std::uint32_t number) override;
  bool IsWindow(platform::Hwnd window) override { return ::IsWindow(reinterpret_cast<HWND>(window)) != FALSE; }
  bool DrawNumber(std::uint32_t& number) override {
    DWORD drawn = 0;
    if (!RtlGenRandom(&drawn, sizeof drawn)) return false;
    number = drawn;
    return true;
  }
  inclient::PublishedState* State() override { return state_; }
  // Each hook has a hidden window titled with its name, which tells tools
  // the window it watches.
  void HookMade(platform::MessageHook& hook, const std::string& name) override {
    hookWindows_.emplace_back(&hook, Create(kHookClass, Widen(name).c_str(), &hook));
  }
  void HookGone(platform::MessageHook& hook) override {
    for (auto it = hookWindows_.begin(); it != hookWindows_.end(); ++it) {
      if (it->first != &hook) continue;
      Unbind(it->second);
      hookWindows_.erase(it);
      return;
    }
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK HookWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool SendWatchRequest(HWND service, ULONG_PTR kind, HWND box, DWORD number, unsigned waitMs);
  bool WaitForAttached(HWND box);
  void CreateState();

  Win32HookFactory& factory_;
  HMODULE module_;
  HOOKPROC proc_;
  platform::HookController controller_;
  HWND window_ = nullptr;
  std::vector<std::pair<platform::MessageHook*, HWND>> hookWindows_;
  HWND confirmed_ = nullptr;  // the box the DLL last confirmed
  bool confirmedOk_ = false;
  HANDLE section_ = nullptr;
  inclient::PublishedState* state_ = nullptr;
};

LRESULT CALLBACK Channel::HookWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* hook = Bound<platform::MessageHook>(hwnd, message, lParam);
  if (hook != nullptr && message == Registered().target) return static_cast<LRESULT>(hook->Target());
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Channel::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = Bound<Channel>(hwnd, message, lParam);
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
    self->controller_.OnReport(static_cast<platform::Hwnd>(lParam), static_cast<DWORD>(wParam));
    SetEvent(claim);
    CloseHandle(claim);
    return 0;
  }
  if (self != nullptr && message == m.faded) {
    self->controller_.OnFadedInPlace(static_cast<platform::Hwnd>(wParam));
    return 0;
  }
  if (self != nullptr && message == m.attached) {
    self->confirmed_ = reinterpret_cast<HWND>(wParam);
    self->confirmedOk_ = lParam != 0;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Channel::CreateState() {
  // A name no other program can have taken first: one that exists already
  // is not ours.
  for (int attempt = 0; attempt < 8 && section_ == nullptr; ++attempt) {
    DWORD token = 0;
    if (!RtlGenRandom(&token, sizeof token) || token == 0) continue;
    wchar_t name[48];
    StateSectionName(name, token);
    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(inclient::PublishedState),
                                  name);
    if (section_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(std::exchange(section_, nullptr));
      continue;
    }
    if (section_ == nullptr) return;
    state_ = static_cast<inclient::PublishedState*>(
        MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, sizeof(inclient::PublishedState)));
    if (state_ == nullptr) return;
    inclient::InitState(*state_, GetCurrentProcessId(), reinterpret_cast<ULONG_PTR>(window_));
    inclient::Publish(*state_, {});
    if (!SetPropW(window_, kStateProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(token)))) {
      UnmapViewOfFile(std::exchange(state_, nullptr));
    }
  }
}

bool Channel::WaitForAttached(HWND box) {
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

bool Channel::SendWatchRequest(HWND service, ULONG_PTR kind, HWND box, DWORD number, unsigned waitMs) {
  WatchRequest request{reinterpret_cast<ULONG_PTR>(window_), reinterpret_cast<ULONG_PTR>(box), number};
  COPYDATASTRUCT copy{kind, sizeof request, &request};
  DWORD_PTR answer = 0;
  return service != nullptr &&
         SendMessageTimeoutW(service, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, waitMs, &answer) &&
         answer == static_cast<DWORD_PTR>(kWatching);
}

bool Channel::Watch(platform::Hwnd window, std::uint32_t number) {
  const auto box = reinterpret_cast<HWND>(window);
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
  if (::IsWindow(box) && !IsHungAppWindow(box)) factory_.Refused(error);
  return false;
}

void Channel::Unwatch(platform::Hwnd window, std::uint32_t number) {
  // A client that is gone or hung is left to the DLL, which notices when our
  // process goes.
  const auto box = reinterpret_cast<HWND>(window);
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
  RegisterClass(kControllerClass, Channel::WindowProc);
  RegisterClass(kHookClass, Channel::HookWindowProc);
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
  channel_ = std::make_unique<Channel>(*this, module, reinterpret_cast<HOOKPROC>(proc_));
}

Win32HookFactory::~Win32HookFactory() {
  channel_.reset();
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

std::unique_ptr<platform::MessageHook> Win32HookFactory::CreateHook(const std::string& name) {
  if (channel_ == nullptr) return std::make_unique<InertHook>();
  return channel_->Controller().CreateHook(name);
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
HWND ReportingService(Channel* channel, DWORD& thread) {
  const auto box = channel != nullptr ? reinterpret_cast<HWND>(channel->Controller().Reporting()) : nullptr;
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
  const HWND service = ReportingService(channel_.get(), client);
  if (service == nullptr) return false;
  RemoteMessage call{service, {}, 0};
  call.request.token = channel_->Controller().ReportToken();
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
  const HWND service = ReportingService(channel_.get(), thread);
  if (service == nullptr || ansi == nullptr ||
      GetWindowThreadProcessId(reinterpret_cast<HWND>(window), nullptr) != thread) {
    return false;
  }
  const WriteRequest request{channel_->Controller().ReportToken(), static_cast<ULONG64>(window)};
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
