#include "real-desktop/hook_owner.h"

#include "chat/chat_bridge.h"
#include "hooks/program.h"
#include "sim/sim_desktop.h"
#include "sim/sim_toolkit.h"
#include "win32/deadline.h"
#include "wincommon/wire.h"
#include "win32/text.h"
#include "win32/win32_hooks.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"
#include "real-desktop/toolbar_in_memory.h"
#include "test-store/memory_store.h"
#include "ui/vulse.h"

#include <cstdio>
#include <memory>

namespace vulser::hookowner {

namespace {

// Thread messages to the owner: hold the next report (wParam 1: close the
// room, 0: wait for NAME.go); let ten seconds pass on the owner's desktop,
// so that its look for the room runs.
constexpr UINT kHoldReport = WM_APP + 1;
constexpr UINT kTick = WM_APP + 2;
constexpr UINT kDropController = WM_APP + 3;

HANDLE NamedEvent(const std::string& name, bool create) {
  return create ? CreateEventA(nullptr, TRUE, FALSE, name.c_str())
                : OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

void CloseRoom() {
  const HWND control = FindWindowA(standin::kControlClass, nullptr);
  const char room[] = "lobby";
  COPYDATASTRUCT copy{standin::kClose, sizeof room - 1, const_cast<char*>(room)};
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(control, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 30000, &answer);
}

void Hold(const std::string& name, bool closeRoom) {
  // A report is on its way once a message from another thread waits for
  // us. Only looked for, not served: serving it would take the report.
  const win32::Deadline deadline(60000);
  while (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) == 0) {
    if (deadline.Passed()) {
      // NAME.held stays unset: the check waiting for it says so.
      std::printf("the hook owner %s was sent no report to hold\n", name.c_str());
      return;
    }
    Sleep(1);
  }
  if (HANDLE held = NamedEvent(name + ".held", false); held != nullptr) {
    SetEvent(held);
    CloseHandle(held);
  }
  if (closeRoom) {
    CloseRoom();
  } else if (HANDLE go = NamedEvent(name + ".go", false); go != nullptr) {
    WaitForSingleObject(go, 60000);
    CloseHandle(go);
  }
}

// The client froze us for a confirm we were late for on a busy machine:
// the token taken, our next attempt is watched, as the program's own next
// look would be ten seconds on. Any other refusal of the first watch stays
// a failure.
bool LateForFirstConfirm(const char* name) {
  MSG frozen;
  const UINT message = wire::Registered().frozen;
  if (!PeekMessageW(&frozen, nullptr, message, message, PM_NOREMOVE)) return false;
  std::printf("the hook owner %s was late for its first confirm, and tries again\n", name);
  win32::ServeQueuedMessages();
  return true;
}

}  // namespace

int RunOwner(const char* name, const std::string& mode) {
  namespace sim = vulser::sim;
  win32::Win32WindowSystem windows;
  win32::Win32EventLoop events;
  win32::Win32Hooks hooks;
  real::HooksOfAToolbarInMemory toolbarHooks(hooks.Controller());
  sim::SimDesktop desktop;
  sim::SimToolkit toolkit(desktop, desktop.FirstProgram());
  teststore::MemoryStore store;
  std::unique_ptr<hooks::Program> program;
  ui::Vulse* app = nullptr;
  std::unique_ptr<platform::MessageHook> quiet;
  if (mode == "quiet") {
    quiet = hooks.Controller().CreateHook("SubClass2");
    const auto box = reinterpret_cast<platform::Hwnd>(RoomBox());
    quiet->Attach(box);
    if (quiet->Target() == 0 && LateForFirstConfirm(name)) quiet->Attach(box);
    if (quiet->Target() == 0) return 1;
  } else if (mode != "none") {
    program = std::make_unique<hooks::Program>(ui::ServicesOf(windows, events, toolbarHooks, toolkit, store));
    app = &program->App();
    app->Start();
    platform::Hwnd box = app->SubClass2().Target();
    if (box == 0 && LateForFirstConfirm(name)) {
      desktop.Wait(10);  // the program's next look
      box = app->SubClass2().Target();
    }
    if (box == 0) {
      std::printf("the hook owner %s watches no room\n", name);
      return 1;
    }
    if (mode != "command" && mode != "stall") app->SubClass1().Attach(box);
    if (mode == "command-newest") {
      app->SubClass2().Detach();
      app->SubClass2().Attach(box);
    }
    if (mode == "stall") {
      // Takes the report of "/save NAME" and does not finish: its handler
      // has read the box, sets NAME.held, and saving waits for NAME.go.
      store.refuse = [held = std::string(name) + ".held", go = std::string(name) + ".go"](const std::string&,
                                                                                         const std::string&) {
        if (HANDLE event = NamedEvent(held, false); event != nullptr) {
          SetEvent(event);
          CloseHandle(event);
        }
        if (HANDLE event = NamedEvent(go, false); event != nullptr) {
          WaitForSingleObject(event, 60000);
          CloseHandle(event);
        }
        return false;
      };
    }
  }
  HANDLE ready = NamedEvent(std::string(name) + ".ready", false);
  if (ready == nullptr || !SetEvent(ready)) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kHoldReport) Hold(name, msg.wParam != 0);
    if (msg.hwnd == nullptr && msg.message == kDropController) {
      for (HWND w : real::WindowsOf(GetCurrentProcessId(), wire::kControllerClass, real::Among::MessageOnly)) {
        DestroyWindow(w);
      }
    }
    if (msg.hwnd == nullptr && msg.message == kTick) {
      desktop.Wait(10);
      if (HANDLE ticked = NamedEvent(std::string(name) + ".ticked", false); ticked != nullptr) {
        SetEvent(ticked);
        CloseHandle(ticked);
      }
    }
    DispatchMessageW(&msg);
  }
  return 0;
}

Owner StartOwner(const std::string& mode) {
  static int count = 0;
  Owner owner;
  owner.name = "vulser-owner-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
  HANDLE ready = NamedEvent(owner.name + ".ready", true);
  owner.held = NamedEvent(owner.name + ".held", true);
  owner.go = NamedEvent(owner.name + ".go", true);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (!real::StartProcess(self, {L"--owner", win32::Widen(owner.name), win32::Widen(mode)}, owner.process)) {
    return owner;
  }
  HANDLE waits[2] = {ready, owner.process.hProcess};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 60000);
  CloseHandle(ready);
  if (woke != WAIT_OBJECT_0) EndOwner(owner);
  return owner;
}

void EndOwner(Owner& owner) {
  if (owner.process.hProcess != nullptr) {
    const HWND controller = ControllerOf(owner);
    TerminateProcess(owner.process.hProcess, 1);
    WaitForSingleObject(owner.process.hProcess, 30000);
    CloseHandle(owner.process.hProcess);
    CloseHandle(owner.process.hThread);
    // The DLL learns of the end from a wait of its own, a moment later:
    // once it watches the room for the owner no more, the next line goes as
    // typed.
    if (controller != nullptr) {
      check::Check(check::WaitUntil([controller] { return !Watching(RoomBox(), controller); }, 60000),
                   "the client lets the ended hook owner go");
    }
  }
  for (HANDLE event : {owner.held, owner.go}) {
    if (event != nullptr) CloseHandle(event);
  }
  owner = Owner{};
}

void HoldNextReport(const Owner& owner, bool closeRoom) {
  PostThreadMessageA(owner.process.dwThreadId, kHoldReport, closeRoom ? 1 : 0, 0);
}

bool Tick(const Owner& owner) {
  const HANDLE ticked = CreateEventA(nullptr, FALSE, FALSE, (owner.name + ".ticked").c_str());
  const bool done = ticked != nullptr && PostThreadMessageA(owner.process.dwThreadId, kTick, 0, 0) &&
                    WaitForSingleObject(ticked, 60000) == WAIT_OBJECT_0;
  if (ticked != nullptr) CloseHandle(ticked);
  return done;
}

bool DropController(const Owner& owner) {
  const HWND controller = ControllerOf(owner);
  return controller != nullptr && PostThreadMessageA(owner.process.dwThreadId, kDropController, 0, 0) &&
         check::WaitUntil([controller] { return !IsWindow(controller); }, 60000);
}

bool Watching(HWND box, HWND controller) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(box, wire::Registered().watching, reinterpret_cast<WPARAM>(controller), 0, SMTO_NORMAL,
                             30000, &answer) &&
         answer == static_cast<DWORD_PTR>(wire::kWatching);
}

HWND ControllerOf(const Owner& owner) {
  const auto found =
      real::WindowsOf(owner.process.dwProcessId, wire::kControllerClass, real::Among::MessageOnly);
  return found.empty() ? nullptr : found.front();
}

bool OpenClient(standin::Driver& client) {
  return client.Start(win32::BesideExecutable(L"standin-client.exe")) &&
         client.OpenRoom("lobby");
}

HWND RoomBox() {
  win32::Win32WindowSystem windows;
  win32::Win32EventLoop events;
  chat::ChatBridge chat(windows, events);
  return reinterpret_cast<HWND>(chat.FindTopRoomBox());
}

std::string KeysAfterEnd(const standin::Driver& client) {
  std::string keys;
  for (const auto& line : client.Received()) {
    if (line.room == standin::kAfterEnd) keys += line.bytes;
  }
  return keys;
}

std::string Newest(const standin::Driver& client) {
  const auto lines = client.Received();
  return lines.empty() ? "(none)" : lines.back().bytes;
}


}  // namespace vulser::hookowner

namespace vulser::hookowner {

HWND ServiceOf(HWND box) {
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, wire::kServiceClass, nullptr); w != nullptr;
       w = FindWindowExW(HWND_MESSAGE, w, wire::kServiceClass, nullptr)) {
    if (wire::IsServiceWindow(w, thread)) return w;
  }
  return nullptr;
}

}  // namespace vulser::hookowner
