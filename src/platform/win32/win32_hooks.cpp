#include "platform/win32/win32_hooks.h"

#include "platform/win32/deadline.h"
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_windows.h"

#include <windows.h>

#include <string>

namespace vulser::win32 {

namespace {

using namespace vulser::hook;

// The DLL's service window in that thread of another process, if any.
HWND ServiceWindow(DWORD thread) {
  wchar_t title[16];
  ServiceTitle(title, thread);
  const HWND service = FindWindowExW(HWND_MESSAGE, nullptr, kServiceClass, title);
  return service != nullptr && GetWindowThreadProcessId(service, nullptr) == thread ? service : nullptr;
}

class Win32Hook final : public platform::MessageHook {
 public:
  Win32Hook(Win32HookFactory& factory, HMODULE module, HOOKPROC proc, const std::string& name)
      : factory_(factory), module_(module), proc_(proc) {
    window_ = CreateWindowExW(0, kControllerClass, Widen(name).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), this);
  }
  ~Win32Hook() override {
    Detach();
    if (window_ != nullptr) {
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
  }

  void Attach(platform::Hwnd window) override;
  void Detach() override;
  // A destroyed window is watched no more.
  platform::Hwnd Target() const override {
    return IsWindow(target_) ? reinterpret_cast<platform::Hwnd>(target_) : 0;
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void OnReport(HWND box);
  bool WaitForAttached(HWND box);

  Win32HookFactory& factory_;
  HMODULE module_;
  HOOKPROC proc_;
  HWND window_ = nullptr;
  HWND target_ = nullptr;
  HWND confirmed_ = nullptr;  // the box the DLL last confirmed
  bool confirmedOk_ = false;
};

LRESULT CALLBACK Win32Hook::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Hook*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const Messages& m = Registered();
  if (message == m.report) {
    // Only a report that the client still waits for has its event: reply
    // at once, and set it once the handler is done, whoever sent it.
    const HWND box = reinterpret_cast<HWND>(lParam);
    DWORD process = 0;
    wchar_t name[64];
    GetWindowThreadProcessId(box, &process);
    ReportEventName(name, process, static_cast<DWORD>(wParam));
    const HANDLE done = process != 0 ? OpenEventW(EVENT_MODIFY_STATE, FALSE, name) : nullptr;
    if (done == nullptr) return 0;
    ReplyMessage(0);
    if (self != nullptr) self->OnReport(box);
    SetEvent(done);
    CloseHandle(done);
    return 0;
  }
  if (self != nullptr) {
    if (message == m.target) return static_cast<LRESULT>(self->Target());
    if (message == m.attached) {
      self->confirmed_ = reinterpret_cast<HWND>(wParam);
      self->confirmedOk_ = lParam != 0;
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32Hook::OnReport(HWND box) {
  // A report that was on its way while we moved to another box is not ours.
  if (box != target_ || !OnMessage) return;
  try {
    // A copy: the handler may re-attach this very hook.
    const auto handler = OnMessage;
    handler(13);  // only the Enter is reported
  } catch (...) {
    // Nothing of ours may unwind into the client's window procedure.
  }
}

bool Win32Hook::WaitForAttached(HWND box) {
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

void Win32Hook::Attach(platform::Hwnd window) {
  const HWND box = reinterpret_cast<HWND>(window);
  if (box == target_ && box != nullptr) return;
  Detach();
  if (box == nullptr || window_ == nullptr || proc_ == nullptr) return;
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  if (thread == 0) return;
  const Messages& m = Registered();
  const auto controller = reinterpret_cast<WPARAM>(window_);
  // Where the DLL is in the box's thread already, its service window answers
  // at once; this works even while that thread waits on our report.
  if (const HWND service = ServiceWindow(thread); service != nullptr) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(service, m.attach, controller, reinterpret_cast<LPARAM>(box),
                            SMTO_NORMAL | SMTO_ABORTIFHUNG, kAttachWaitMs, &answer) &&
        answer == static_cast<DWORD_PTR>(kWatching)) {
      target_ = box;
    }
    return;
  }
  // Otherwise the hook carries the DLL into the box's thread for the one
  // posted message that asks it to subclass the box, and goes again.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc_, module_, thread);
  if (hook == nullptr) {
    factory_.Refused(GetLastError());
    return;
  }
  const bool posted = PostMessageW(box, m.attach, controller, 0) != 0;
  const DWORD error = posted ? ERROR_TIMEOUT : GetLastError();
  const bool watching = posted && WaitForAttached(box);
  UnhookWindowsHookEx(hook);
  if (watching) {
    target_ = box;
    return;
  }
  // If the request is still queued, this undoes it when it comes.
  PostMessageW(box, m.detach, controller, 0);
  // A box that is gone or whose client hangs says nothing about hooks.
  if (IsWindow(box) && !IsHungAppWindow(box)) factory_.Refused(error);
}

void Win32Hook::Detach() {
  if (target_ == nullptr) return;
  const HWND box = target_;
  target_ = nullptr;
  // A box that is gone or hung is left to the DLL, which notices when this
  // window or our process goes.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(box, Registered().detach, reinterpret_cast<WPARAM>(window_), 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                      kDetachWaitMs, &ignored);
}

// Hooks made without the DLL watch nothing.
class InertHook final : public platform::MessageHook {
 public:
  void Attach(platform::Hwnd) override {}
  void Detach() override {}
  platform::Hwnd Target() const override { return 0; }
};

}  // namespace

Win32HookFactory::Win32HookFactory() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Win32Hook::WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kControllerClass;
  RegisterClassW(&wc);
  const std::wstring path = BesideExecutable(kDllName);
  // Never through the search order: only the file beside us.
  HMODULE module = path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error_ = "cannot load vulser-hook.dll from beside the program (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  module_ = module;
  proc_ = reinterpret_cast<void*>(GetProcAddress(module, kGetMessageProcName));
  if (proc_ == nullptr) error_ = "vulser-hook.dll has no hook procedure";
}

Win32HookFactory::~Win32HookFactory() {
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

std::unique_ptr<platform::MessageHook> Win32HookFactory::CreateHook(const std::string& name) {
  if (proc_ == nullptr) return std::make_unique<InertHook>();
  return std::make_unique<Win32Hook>(*this, static_cast<HMODULE>(module_), reinterpret_cast<HOOKPROC>(proc_), name);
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

}  // namespace vulser::win32
