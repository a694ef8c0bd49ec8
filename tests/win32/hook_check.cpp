// Our hook DLL against the stand-in chat client, with a separate process as
// the hooks' owner (this program again, started with --owner):
//   hook-check              the faults: owners killed while both hooks
//                           watch the box, an owner frozen; prints
//                           "N passed, N failed"
//   hook-check --bench N    the median Enter round trip with no hook, with
//                           the command hook, and with both hooks
//   hook-check --toolbar    vulser.exe's start-up to a shown toolbar, its
//                           idle CPU and its working set
// The owner runs the toolbar's real hook handlers over real windows; the
// toolbar itself stays in memory.
#include "chat/chat_bridge.h"
#include "hooks/chat_hooks.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_store.h"
#include "platform/sim/sim_toolkit.h"
#include "platform/win32/deadline.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_windows.h"
#include "real_app.h"
#include "standin_driver.h"
#include "ui/vulse.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vulser::standin::Driver;

int g_passed = 0, g_failed = 0;

void Check(bool ok, const std::string& what) {
  ++(ok ? g_passed : g_failed);
  if (!ok) std::printf("FAIL %s\n", what.c_str());
}

// --owner READY MODE: the hooks' owner. MODE is none, command (SubClass2
// on the room's box) or both (SubClass1 too, as "/auto on" does). Sets the
// event READY once attached, then serves messages until it is killed.
int RunOwner(const char* ready, const std::string& mode) {
  namespace sim = vulser::sim;
  vulser::win32::Win32WindowSystem windows;
  vulser::win32::Win32EventLoop events;
  vulser::win32::Win32HookFactory hooks;
  sim::SimDesktop desktop;
  sim::SimToolkit toolkit(desktop);
  sim::SimStore store;
  std::unique_ptr<vulser::ui::Vulse> app;
  if (mode != "none") {
    app = std::make_unique<vulser::ui::Vulse>(
        vulser::ui::Services{windows, events, hooks, toolkit, toolkit, toolkit, toolkit, store});
    vulser::hooks::Connect(*app);
    app->Start();
    if (app->SubClass2().Target() == 0) return 1;
    if (mode == "both") app->SubClass1().Attach(app->SubClass2().Target());
  }
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  if (event == nullptr || !SetEvent(event)) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

// This program again as an owner; returns once it has attached.
PROCESS_INFORMATION StartOwner(const std::string& mode) {
  static int count = 0;
  const std::string ready = "vulser-owner-ready-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = "\"";  // built step by step: g++ 12 warns wrongly on "..." + std::string
  line.append(self).append("\" --owner ").append(ready).append(" ").append(mode);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return pi;
  // Keep serving our own messages: nothing of ours is hooked, but be polite.
  HANDLE waits[2] = {event, pi.hProcess};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 30000);
  CloseHandle(event);
  if (woke != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = {};
  }
  return pi;
}

void EndOwner(PROCESS_INFORMATION& owner) {
  if (owner.hProcess == nullptr) return;
  TerminateProcess(owner.hProcess, 1);
  WaitForSingleObject(owner.hProcess, 10000);
  CloseHandle(owner.hProcess);
  CloseHandle(owner.hThread);
  owner = {};
}

std::string Newest(const Driver& client) {
  const auto lines = client.Received();
  return lines.empty() ? "(none)" : lines.back().bytes;
}

bool Faded(const std::string& line) { return line.rfind("<Font Color=#", 0) == 0; }

HWND RoomBox() {
  vulser::win32::Win32WindowSystem windows;
  vulser::win32::Win32EventLoop events;
  vulser::chat::ChatBridge chat(windows, events);
  return reinterpret_cast<HWND>(chat.FindChatInputBox(chat.FindChatRoom()));
}

bool OpenClient(Driver& client) {
  return client.Start(vulser::win32::BesideExecutable(L"standin-client.exe")) &&
         client.Command(vulser::standin::kOpen, "lobby RICHCNTL RICHCNTL _AOL_Listbox _AOL_Icon");
}

// A window on a thread that looks at its queue but never takes a message
// from it, as a client that keeps our hook out looks to us: nothing answers.
DWORD WINAPI Aloof(void* data) {
  auto* window = static_cast<HWND*>(data);
  *window = CreateWindowExW(0, L"STATIC", L"aloof", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  MSG msg;
  while (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
  }
  DestroyWindow(*window);
  return 0;
}

// A hook that cannot get in tells why, once, and watches nothing.
void CheckRefusal() {
  vulser::win32::Win32HookFactory hooks;
  std::vector<std::string> told;
  hooks.onRefused = [&told](const std::string& why) { told.push_back(why); };
  HWND window = nullptr;
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, Aloof, &window, 0, &threadId);
  while (window == nullptr) Sleep(1);
  auto hook = hooks.CreateHook("SubClass2");
  for (int i = 0; i < 2; ++i) {
    hook->Attach(reinterpret_cast<vulser::platform::Hwnd>(window));
    Check(hook->Target() == 0, "a window that never lets the hook in is not watched");
  }
  Check(told.size() == 1 && told[0].find("cannot watch the chat room's input box") == 0,
        "the refusal is told once, got " + std::to_string(told.size()));
  PostThreadMessageW(threadId, WM_QUIT, 0, 0);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
}

int RunFaultChecks() {
  CheckRefusal();
  Driver client;
  if (!OpenClient(client)) {
    std::printf("FAIL cannot start the stand-in client\n");
    return 1;
  }
  const HWND box = RoomBox();
  const LONG_PTR original = GetWindowLongPtrA(box, GWLP_WNDPROC);
  Check(box != nullptr, "the room's input box");

  // Killed twenty times while both hooks watch the box: every line typed
  // afterwards reaches the room as typed, and the box is as it was.
  for (int round = 1; round <= 20; ++round) {
    PROCESS_INFORMATION owner = StartOwner("both");
    Check(owner.hProcess != nullptr, "owner " + std::to_string(round) + " attached");
    EndOwner(owner);
    const std::string line = "line " + std::to_string(round);
    Check(client.Type(line + "\r", 20), "round " + std::to_string(round) + ": the client takes the line");
    Check(Newest(client) == line, "round " + std::to_string(round) + ": sent as typed, got " + Newest(client));
  }
  Check(GetWindowLongPtrA(box, GWLP_WNDPROC) == original, "the box's window procedure is its own again");

  // A frozen owner holds the client a few seconds at most, once; then lines
  // go as typed; thawed, it fades them again.
  PROCESS_INFORMATION owner = StartOwner("both");
  Check(client.Type("abcd\r", 20) && Faded(Newest(client)), "a live owner fades the line");
  SuspendThread(owner.hThread);
  for (const char* line : {"frozen one", "frozen two"}) {
    const vulser::win32::Deadline took(0);
    Check(client.Type(std::string(line) + "\r", 20), std::string(line) + ": the client takes the line");
    Check(Newest(client) == line, std::string(line) + ": sent as typed, got " + Newest(client));
    std::printf("%s took %lu ms\n", line, took.Elapsed());
  }
  ResumeThread(owner.hThread);
  // It answers the client's next probe, however long it takes to wake.
  bool faded = false;
  for (int i = 0; i < 50 && !faded; ++i) faded = client.Type("efgh\r", 20) && Faded(Newest(client));
  Check(faded, "the thawed owner fades again");
  EndOwner(owner);

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}

// The median time from a typed Enter being posted to the box sending the
// line, over `count` lines, for each kind of owner.
int RunBench(int count) {
  Driver client;
  if (!OpenClient(client)) {
    std::printf("cannot start the stand-in client\n");
    return 1;
  }
  // For scale: one message to the client's thread and back.
  std::vector<long long> hops;
  LARGE_INTEGER frequency, t0, t1;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < count; ++i) {
    unsigned long pending = 0;
    QueryPerformanceCounter(&t0);
    client.Pending(pending);
    QueryPerformanceCounter(&t1);
    hops.push_back((t1.QuadPart - t0.QuadPart) * 1000000 / frequency.QuadPart);
  }
  std::nth_element(hops.begin(), hops.begin() + hops.size() / 2, hops.end());
  std::printf("one cross-process SendMessage round trip: median %.3f ms\n", hops[hops.size() / 2] / 1000.0);

  double bare = 0;
  for (const char* mode : {"none", "command", "both"}) {
    PROCESS_INFORMATION owner = StartOwner(mode);
    if (owner.hProcess == nullptr) {
      std::printf("owner %s did not start\n", mode);
      return 1;
    }
    const std::size_t before = client.Received().size();
    // The line first, then the Enter alone: only the Enter is timed.
    for (int i = 0; i < count + 20; ++i) client.Type("hello there") && client.Type("\r");
    const auto lines = client.Received();
    std::vector<long long> micros;
    // The first twenty warm up.
    for (std::size_t i = before + 20; i < lines.size(); ++i) {
      if (lines[i].enterMicros >= 0) micros.push_back(lines[i].enterMicros);
    }
    EndOwner(owner);
    client.Type("flush\r");  // the subclasses of the dead owner go
    if (micros.empty()) return 1;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    const double median = micros[micros.size() / 2] / 1000.0;
    if (bare == 0) bare = median;
    std::printf("%-8s median %.3f ms over %zu lines (%+.0f%% on the bare round trip)\n", mode, median,
                micros.size(), (median / bare - 1) * 100);
  }
  return 0;
}

// vulser.exe beside us, started `runs` times next to a client with a room:
// the median time until its toolbar shows, then, on the last run, the CPU it
// uses over ten idle seconds and its working set.
int RunToolbarBench(int runs) {
  Driver client;
  if (!OpenClient(client)) {
    std::printf("cannot start the stand-in client\n");
    return 1;
  }
  const std::wstring program = vulser::win32::BesideExecutable(L"vulser.exe");
  std::vector<double> startups;
  for (int run = 1; run <= runs; ++run) {
    vulser::scenario::RealApp app(program);
    startups.push_back(app.Start() * 1000);
    if (run < runs) continue;
    Sleep(2000);  // let start-up finish
    const HANDLE process = app.Process();
    const auto busy = [process] {
      FILETIME created, exited, kernel, user;
      GetProcessTimes(process, &created, &exited, &kernel, &user);
      const auto ticks = [](const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
      return (ticks(kernel) + ticks(user)) / 10000.0;  // milliseconds
    };
    const double busy0 = busy();
    const vulser::win32::Deadline wall(0);
    Sleep(10000);
    const double busyMs = busy() - busy0;
    const double wallMs = wall.Elapsed();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    std::printf("idle CPU over %.0f s: %.1f ms busy (%.2f%%)\n", wallMs / 1000, busyMs, busyMs / wallMs * 100);
    std::printf("working set: %.1f MiB (peak %.1f MiB)\n", memory.WorkingSetSize / 1048576.0,
                memory.PeakWorkingSetSize / 1048576.0);
  }
  std::nth_element(startups.begin(), startups.begin() + startups.size() / 2, startups.end());
  std::printf("start-up to a shown toolbar: median %.0f ms over %d runs\n", startups[startups.size() / 2], runs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--owner") == 0) return RunOwner(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--bench") == 0) return RunBench(std::max(1, std::atoi(argv[2])));
  if (argc == 2 && std::strcmp(argv[1], "--toolbar") == 0) return RunToolbarBench(5);
  return RunFaultChecks();
}
