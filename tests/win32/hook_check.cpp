// Our hook DLL against the stand-in chat client, with a separate process as
// the hooks' owner (hook_owner.h): owners killed or frozen while they hook
// the box, both orders of the two hooks, reports that reach the owner only
// after the box has gone or after the client gave up on them, and a second
// start of vulser.exe. Prints "N passed, N failed".
#include "enter/engine.h"
#include "platform/chat_client_classes.h"
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/toolbar_windows.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_store.h"
#include "platform/win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/hook_owner.h"
#include "real-desktop/processes.h"
#include "real-desktop/real_app.h"
#include "real-desktop/standin_driver.h"
#include "shared/enter_cases.h"

#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vulser::hookowner;
using vulser::standin::Driver;

using vulser::check::Check;
using vulser::check::WaitUntil;
using vulser::cases::Faded;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string BoxText(HWND box) {
  char text[1024] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &ignored);
  return text;
}

struct Aloof {
  HANDLE made;  // set once `window` is there
  HWND window;
};

// A window on a thread that looks at its queue but never takes a message
// from it, as a client that keeps our hook out looks to us: nothing answers.
DWORD WINAPI AloofThread(void* data) {
  auto* aloof = static_cast<Aloof*>(data);
  aloof->window = CreateWindowExW(0, L"STATIC", L"aloof", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetEvent(aloof->made);
  MSG msg;
  while (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
  }
  DestroyWindow(aloof->window);
  return 0;
}

// A hook that cannot get in tells why, once, and watches nothing.
void CheckRefusal() {
  vulser::win32::Win32HookFactory hooks;
  std::vector<std::string> told;
  hooks.onRefused = [&told](const std::string& why) { told.push_back(why); };
  Aloof aloof{CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr};
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, AloofThread, &aloof, 0, &threadId);
  WaitForSingleObject(aloof.made, 30000);
  auto hook = hooks.CreateHook("SubClass2");
  for (int i = 0; i < 2; ++i) {
    hook->Attach(reinterpret_cast<vulser::platform::Hwnd>(aloof.window));
    Check(hook->Target() == 0, "a window that never lets the hook in is not watched");
  }
  Check(told.size() == 1 && told[0].find("cannot watch the chat room's input box") == 0,
        "the refusal is told once, got " + std::to_string(told.size()));
  PostThreadMessageW(threadId, WM_QUIT, 0, 0);
  WaitForSingleObject(thread, 30000);
  CloseHandle(thread);
  CloseHandle(aloof.made);
}

// Killed twenty times while both hooks watch the box: every line typed
// afterwards reaches the room as typed, and the box keeps the one subclass
// it got first, passing messages on.
void CheckKilledOwners(Driver& client) {
  const HWND box = RoomBox();
  Check(box != nullptr, "the room's input box");
  LONG_PTR first = 0;
  for (int round = 1; round <= 20; ++round) {
    Owner owner = StartOwner("both");
    Check(owner.process.hProcess != nullptr, "owner " + std::to_string(round) + " attached");
    EndOwner(owner);
    const std::string line = "line " + std::to_string(round);
    Check(client.Type(line + "\r", 30), "round " + std::to_string(round) + ": the client takes the line");
    Check(Newest(client) == line, "round " + std::to_string(round) + ": sent as typed, got " + Newest(client));
    if (round == 1) first = GetWindowLongPtrA(box, GWLP_WNDPROC);
  }
  Check(GetWindowLongPtrA(box, GWLP_WNDPROC) == first, "one subclass on the box however often it was hooked");
}

// How long the newest line's Enter held the client, in milliseconds.
double NewestHeldMs(const Driver& client) {
  const auto lines = client.Received();
  return lines.empty() ? -1 : lines.back().enterMicros / 1000.0;
}

// What the client waits on our program at the most, as the design states
// it (the DLL's constants must agree): the reports of one Enter taken within
// 2 s in all, a frozen program probed for 200 ms, the handlers done within
// 5 s. A hold is judged against an Enter that waited on nobody, timed in the
// same run: a busy machine slows both alike, while a wait on our program
// adds its whole length. What a hold may take beyond that, anything else
// being equal: less than any of the waits it must not contain.
constexpr double kTakeReportMs = 2000, kFrozenProbeMs = 200, kReportLimitMs = 5000, kSlackMs = 1000;

// A frozen owner: ordinary lines are still faded, inside the client, at
// once; a command holds the client a few seconds at most, once, and then
// goes as typed; thawed, the owner takes commands again and the next line
// is faded with the colours they gave.
void CheckFrozenOwner(Driver& client) {
  Owner owner = StartOwner("both");
  Check(client.Type("abcd\r", 30) && Faded(Newest(client)), "a live owner fades the line");
  const std::string live = Newest(client);
  const double plain = NewestHeldMs(client);
  const std::string took = " ms, a line faded while it ran " + std::to_string(plain) + " ms";
  SuspendThread(owner.process.hThread);
  Check(client.Type("abcd\r", 30) && Newest(client) == live,
        "frozen: a line is faded as before, got " + Newest(client));
  const double faded = NewestHeldMs(client);
  Check(faded < plain + kSlackMs, "frozen: the faded line left at once, held " + std::to_string(faded) + took);
  Check(client.Type("/rnd\r", 30) && Newest(client) == "/rnd", "frozen: a command goes as typed, got " + Newest(client));
  const double first = NewestHeldMs(client);
  Check(first >= 0 && first < plain + kTakeReportMs + kSlackMs,
        "frozen: the first command held the client no longer than a report's take, held " + std::to_string(first) +
            took);
  Check(client.Type("/five\r", 30) && Newest(client) == "/five", "frozen: the next command goes as typed");
  const double second = NewestHeldMs(client);
  Check(second >= 0 && second < plain + kFrozenProbeMs + kSlackMs,
        "frozen: the next command is held no longer than the probe, held " + std::to_string(second) + took);
  ResumeThread(owner.process.hThread);
  // It answers the client's next probe, however long it takes to wake.
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    answered = client.Type("/rnd\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - colors randomized");
  }
  Check(answered, "the thawed owner takes commands again");
  Check(client.Type("abcd\r", 30) && Faded(Newest(client)) && Newest(client) != live,
        "the thawed owner's new colours fade the next line, got " + Newest(client));
  EndOwner(owner);
}

// Either hook may be the newer on the box: "/auto off" from the command
// hook takes the auto-fade hook off while the client is inside the command
// hook's report, and the client lives on.
void CheckHookOrders(Driver& client) {
  for (const char* mode : {"both", "command-newest"}) {
    const std::string order = std::string(mode) + ": ";
    Owner owner = StartOwner(mode);
    Check(owner.process.hProcess != nullptr, order + "the owner attached");
    Check(client.Type("/auto off\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - auto vulse off"),
          order + "\"/auto off\" is answered, got " + Newest(client));
    Check(client.Type("plain\r", 30) && Newest(client) == "plain",
          order + "then lines go as typed, got " + Newest(client));
    Check(client.Type("/auto on\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - auto vulse on"),
          order + "\"/auto on\" is answered, got " + Newest(client));
    Check(client.Type("faded\r", 30) && Faded(Newest(client)), order + "then lines are faded, got " + Newest(client));
    EndOwner(owner);
  }
}

// The room closes after the client has reported an Enter and before the
// owner takes the report: the client takes typing again at once, while the
// owner lives.
void CheckReportForAGoneBox(Driver& client) {
  Owner owner = StartOwner("both");
  HoldNextReport(owner, true);
  Check(client.Type("/two\r", 30), "a report whose box is gone holds the client no longer than it takes");
  unsigned long pending = 0;
  Check(client.Pending(pending) && pending == 0, "the client answers");
  Check(client.OpenRoom("lobby"), "the room again");
  EndOwner(owner);
}

// The room closes while the owner's handler of "/save NAME" is stalled and
// the client waits on it: the Enter goes no further, and the client takes
// a new room and lines again.
void CheckRoomClosedWhileStalled(Driver& client) {
  Owner owner = StartOwner("stall");
  const std::size_t before = client.Received().size();
  Check(client.Command(vulser::standin::kType, "/save gone\r"), "typed");
  Check(WaitForSingleObject(owner.held, 60000) == WAIT_OBJECT_0, "the owner's handler stalls");
  Check(client.Command(vulser::standin::kClose, "lobby"), "the room closes while the client waits");
  SetEvent(owner.go);
  // Keys posted now reach the new room only once the Enter is over.
  Check(client.OpenRoom("lobby") && client.Type("after\r", 60) && Newest(client) == "after",
        "the client takes lines again, got " + Newest(client));
  Check(client.Received().size() == before + 1, "nothing of the closed room was sent");
  EndOwner(owner);
}

// With the user's next words typed in the box, the held owner goes on
// (NAME.go) and finishes what it was doing: the box keeps those words.
void GoOnLate(Driver& client, const Owner& owner, const std::string& what) {
  Check(client.Type("next", 30), "the client takes typing");
  SetEvent(owner.go);
  DWORD_PTR ignored = 0;
  Check(SendMessageTimeoutW(ControllerOf(owner), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored) != 0,
        what + ": the owner has finished");
  Check(BoxText(RoomBox()) == "next", what + " changes nothing, box: " + BoxText(RoomBox()));
}

// The owner takes a report after the client gave up on it and sent the line
// as typed: the box, with the user's next words in it, stays as it is.
void CheckLateReport(Driver& client) {
  Owner owner = StartOwner("both");
  HoldNextReport(owner, false);
  Check(client.Command(vulser::standin::kType, "/two\r"), "typed");
  Check(WaitForSingleObject(owner.held, 60000) == WAIT_OBJECT_0, "the owner holds the report");
  Check(WaitUntil([&] { return Newest(client) == "/two"; }, 60000), "the client gave up and sent the line as typed");
  GoOnLate(client, owner, "a late report");
  Check(client.Type("\r", 30) && Faded(Newest(client)), "the owner fades the next line, got " + Newest(client));
  EndOwner(owner);
}

// Another add-on subclasses the box on top of our hook, the old way, and
// later puts back the procedure it found (ours): with auto-fade on lines
// are faded through it; after "/auto off", our program gone and the add-on
// gone, every line still reaches the room as typed.
void CheckAddOnOnTop(Driver& client) {
  Owner owner = StartOwner("both");
  Check(client.Command(vulser::standin::kAddOn, "on"), "an add-on subclasses the box");
  Check(client.Type("through it\r", 30) && Faded(Newest(client)), "faded through the add-on, got " + Newest(client));
  Check(client.Type("/auto off\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - auto vulse off"),
        "\"/auto off\" through the add-on");
  EndOwner(owner);
  Check(client.Type("owner gone\r", 30) && Newest(client) == "owner gone", "our program gone: as typed");
  Check(client.Command(vulser::standin::kAddOn, "off"), "the add-on puts back what it found");
  for (const char* line : {"add-on gone", "and again"}) {
    Check(client.Type(std::string(line) + "\r", 30) && Newest(client) == line,
          std::string("after both: as typed, got ") + Newest(client));
  }
}

// Another add-on subclassed each room's box before us and puts back the
// procedure it found while ours sits above it: our subclass is cut out of
// the chain. The owner's timer finds the box unwatched and has the DLL put
// ours on top again; and 70 rooms opened, hooked, cut out and closed that
// way never fill the DLL's table.
void CheckAddOnBelow(Driver& client) {
  Owner owner = StartOwner("command");
  const HWND controller = ControllerOf(owner);
  for (int room = 0; room < 70; ++room) {
    const std::string name = "below " + std::to_string(room);
    Check(client.OpenRoom(name) && client.Command(vulser::standin::kAddOn, "on"), "a room with an add-on's subclass");
    Tick(owner);
    const HWND box = RoomBox();
    const bool hooked = WaitUntil([&] { return Watching(box, controller); }, 60000);
    Check(hooked, name + ": the owner's timer hooks it");
    if (!hooked) break;
    Check(client.Command(vulser::standin::kAddOn, "off") && !Watching(box, controller),
          name + ": the add-on puts back what it found, under ours");
    if (room < 69) Check(client.Command(vulser::standin::kClose, name), "closed");
  }
  Check(client.Type("/two\r", 30) && Newest(client) == "/two", "cut out: the command goes as typed");
  Tick(owner);
  Check(WaitUntil([&] { return Watching(RoomBox(), controller); }, 60000), "the owner's timer hooks the box again");
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "\"/two\" answered again, got " + Newest(client));
  Check(client.Command(vulser::standin::kClose, "below 69"), "closed");
  EndOwner(owner);
}

// An owner that takes a command's report and does not finish holds the
// client no longer than the report's limit; the command goes as typed.
// When the owner's handler goes on, its reply is refused: the box keeps
// the user's next words.
void CheckStalledOwner(Driver& client) {
  Owner owner = StartOwner("stall");
  Check(client.Type("plain\r", 30) && Newest(client) == "plain", "a line that is not reported");
  const double plain = NewestHeldMs(client);
  Check(client.Type("/save late\r", 60) && Newest(client) == "/save late", "a stalled report: the line goes as typed");
  const double held = NewestHeldMs(client);
  Check(held >= 0 && held < plain + kReportLimitMs + kSlackMs,
        "a stalled report holds the client within its limit, held " + std::to_string(held) + " ms, a line not reported " +
            std::to_string(plain) + " ms");
  GoOnLate(client, owner, "a given-up report");
  Check(client.Type("\r", 30) && Newest(client) == "next", "the next line goes as typed");
  EndOwner(owner);
}

// Our program started from its folder spelled another way: through a
// second drive letter for it (as SUBST makes one), in upper case, by its
// short name. The DLL knows it as ours, and its command hook watches the
// room.
void CheckSpellings() {
  const std::wstring program = vulser::win32::BesideExecutable(L"vulser.exe");
  // The test scripts give the prefix that drive (tools/wine-env.sh).
  const std::wstring other = L"Y:\\vulser.exe";
  Check(GetFileAttributesW(other.c_str()) != INVALID_FILE_ATTRIBUTES, "the program through a second drive letter");
  std::wstring upper = program;
  CharUpperW(upper.data());
  wchar_t shortName[MAX_PATH] = {};
  Check(GetShortPathNameW(program.c_str(), shortName, MAX_PATH) > 0, "the program's short name");
  const std::pair<const char*, std::wstring> spellings[] = {
      {"another drive letter", other}, {"upper case", upper}, {"its short name", shortName}};
  for (const auto& [what, path] : spellings) {
    vulser::real::RealApp app(path);
    try {
      app.Start();
    } catch (const std::exception& e) {
      Check(false, std::string("started by ") + what + ": " + e.what());
      continue;
    }
    const DWORD id = GetProcessId(static_cast<HANDLE>(app.Process()));
    const HWND box = RoomBox();
    Check(WaitUntil([&] {
            const wchar_t* controller = vulser::hookdll::kControllerClassW.data();
            for (HWND c : vulser::real::WindowsOf(id, controller, vulser::real::Among::MessageOnly)) {
              if (Watching(box, c)) return true;
            }
            return false;
          }, 60000),
          std::string("started by ") + what + ", our program's hook watches the room");
  }
}

// Run from a copy of this program in another folder: a window of our
// controller's class asks the DLL in the client to watch the room's box.
// Exits 3 when the DLL refuses it as not our program, 0 when it refuses
// otherwise, 1 when it watches, 2 when it cannot ask.
int StrangerAttach() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = vulser::hookdll::kControllerClassW.data();
  RegisterClassW(&wc);
  const HWND controller = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          wc.hInstance, nullptr);
  const HWND box = RoomBox();
  const HWND service = ServiceOf(box);
  if (controller == nullptr || service == nullptr) return 2;
  vulser::hookdll::WatchRequest attach{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(box), 1};
  COPYDATASTRUCT request{vulser::hookdll::kWatchData, sizeof attach, &attach};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 30000, &answer)) {
    return 2;
  }
  if (answer == static_cast<DWORD_PTR>(vulser::hookdll::kNotOurProgram)) return 3;
  return answer == static_cast<DWORD_PTR>(vulser::hookdll::kWatching) ? 1 : 0;
}

// This program copied to the temporary folder, a folder not ours, and
// started there with these arguments: the copy's path, or empty when it did
// not start. The caller closes the handles and deletes the copy.
std::wstring StartCopy(const std::wstring& name, const std::vector<std::wstring>& arguments,
                       PROCESS_INFORMATION& started) {
  wchar_t self[MAX_PATH] = {}, folder[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  GetTempPathW(MAX_PATH, folder);
  const std::wstring copy = std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".exe";
  if (!CopyFileW(self, copy.c_str(), FALSE)) return L"";
  if (vulser::real::StartProcess(copy, arguments, started)) return copy;
  DeleteFileW(copy.c_str());
  return L"";
}

// Ends a started program if it still runs, and lets its handles go.
void EndStarted(PROCESS_INFORMATION& started) {
  if (started.hProcess == nullptr) return;
  TerminateProcess(started.hProcess, 1);
  WaitForSingleObject(started.hProcess, 30000);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  started = PROCESS_INFORMATION{};
}

// This program copied to a folder of its own and run with these arguments:
// the exit code it gave, or -1 when it did not start or end.
long RunCopy(const std::wstring& name, const std::vector<std::wstring>& arguments) {
  PROCESS_INFORMATION pi{};
  const std::wstring copy = StartCopy(name, arguments, pi);
  if (copy.empty()) return -1;
  DWORD code = 0;
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code);
  EndStarted(pi);
  DeleteFileW(copy.c_str());
  return ended ? static_cast<long>(code) : -1;
}

// Another program asks the DLL for a message box in the client (with no
// data at all, or outside any report of ours), to attach in our program's
// name, and to detach our hooks (without the attach's number);
// a program with our controller's window, run from another folder than
// ours, asks it to watch the box. Nothing shows, the client lives on, and
// our hooks go on working.
void CheckStrangers(Driver& client) {
  const long stranger = RunCopy(L"vulser-stranger-", {L"--stranger-attach"});
  Check(stranger == 3, "a controller run from another folder is refused as not ours, got " + std::to_string(stranger));
  Owner owner = StartOwner("both");
  const HWND service = ServiceOf(RoomBox());
  Check(service != nullptr, "the DLL's service window in the client");
  vulser::hookdll::MessageRequest request{};
  lstrcpyW(request.text, L"not from us");
  COPYDATASTRUCT copy{vulser::hookdll::kShowMessageData, sizeof request, &request};
  for (const LPARAM data : {LPARAM{0}, reinterpret_cast<LPARAM>(&copy)}) {
    // Windows may refuse to carry a WM_COPYDATA with no data at all.
    DWORD_PTR answer = 0;
    const bool delivered = SendMessageTimeoutW(service, WM_COPYDATA, 0, data, SMTO_NORMAL, 30000, &answer) != 0;
    Check(delivered ? answer == 0 : data == 0,
          std::string("a stranger's message box is refused: ") + (data == 0 ? "no data" : "no report") +
              (delivered ? ", answered " + std::to_string(answer) : ", not delivered"));
  }
  const HWND controller = ControllerOf(owner);
  // An attach in our program's name, with the stranger's own number to
  // detach with, of the box and of another window of the client: refused.
  const HWND display = FindWindowExA(GetParent(RoomBox()), nullptr, vulser::platform::client_class::kRichText, nullptr);
  for (const HWND target : {RoomBox(), display}) {
    vulser::hookdll::WatchRequest attach{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(target),
                                         0x5EED};
    COPYDATASTRUCT request{vulser::hookdll::kWatchData, sizeof attach, &attach};
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 30000, &answer);
    Check(answer != static_cast<DWORD_PTR>(vulser::hookdll::kWatching),
          std::string("a stranger's attach in our program's name is refused: ") +
              (target == display ? "the room's display" : "the room's box"));
  }
  for (DWORD number : {0UL, 1UL, 0x12345678UL, 0x5EEDUL}) {
    vulser::hookdll::WatchRequest detach{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(RoomBox()),
                                      number};
    COPYDATASTRUCT request{vulser::hookdll::kUnwatchData, sizeof detach, &detach};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 30000, &ignored);
  }
  Check(client.Type("still here\r", 30) && Faded(Newest(client)), "the client and our hooks work on");
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "the command hook too, got " + Newest(client));
  EndOwner(owner);
}

// A second start of vulser.exe shows the first toolbar and leaves: one
// toolbar, one load line.
void CheckSecondStart(Driver& client) {
  const auto loads = [&client] {
    int n = 0;
    for (const auto& line : client.Received()) n += EndsWith(line.bytes, "tovrek auto-vulser by qex - load");
    return n;
  };
  const int before = loads();
  const std::wstring program = vulser::win32::BesideExecutable(L"vulser.exe");
  vulser::real::RealApp first(program);
  first.Start();
  Check(WaitUntil([&] { return loads() == before + 1; }, 60000), "the first toolbar announces itself");
  PROCESS_INFORMATION pi{};
  Check(vulser::real::StartProcess(program, {}, pi), "the second start");
  DWORD code = 1;
  Check(WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code) && code == 0,
        "the second start leaves quietly");
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  int forms = 0;
  for (HWND w = FindWindowExW(nullptr, nullptr, vulser::win32::kFormClass, nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, vulser::win32::kFormClass, nullptr)) {
    ++forms;
  }
  Check(forms == 1, "one toolbar, got " + std::to_string(forms));
  Check(loads() == before + 1, "one load line, got " + std::to_string(loads() - before));
  Check(!first.Ended(), "the first toolbar runs on");
}

// Run from a copy of this program in another folder: a stranger that
// rewrites what the loader keeps in its memory about its program (the main
// module's names, and the process's image path) to the path given, our
// program's, then asks the DLL as StrangerAttach does. What is read from
// its memory names our program in our folder; what the kernel says does
// not. Exits as StrangerAttach does, or 4 when the rewrite did not take.
int PosingAttach() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 2;
  // The loader's names point here for as long as this program runs.
  static std::wstring full, base;
  full = arguments[2];
  base = full.substr(full.rfind(L'\\') + 1);
  LocalFree(arguments);
  const auto point = [](UNICODE_STRING& name, std::wstring& text) {
    name.Buffer = text.data();
    name.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    name.MaximumLength = static_cast<USHORT>(name.Length + sizeof(wchar_t));
  };
  using QueryProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (query == nullptr || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) {
    return 4;
  }
  PEB* peb = basic.PebBaseAddress;
  // The first in memory order is the program's own.
  auto* entry = CONTAINING_RECORD(peb->Ldr->InMemoryOrderModuleList.Flink, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
  point(entry->FullDllName, full);
  // BaseDllName, which the header leaves unnamed, comes right after it.
  point(*(&entry->FullDllName + 1), base);
  point(peb->ProcessParameters->ImagePathName, full);
  wchar_t seen[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, seen, MAX_PATH);
  if (full != seen) return 4;
  return StrangerAttach();
}

// A stranger whose loader entry names our program in our folder asks the
// DLL to watch the room's box: refused as not ours.
void CheckPosingStranger() {
  const long code = RunCopy(L"vulser-posing-", {L"--posing-attach", vulser::win32::BesideExecutable(L"vulser.exe")});
  const std::string got = ", got " + std::to_string(code);
  Check(code >= 0 && code != 4, "the stranger rewrites its loader entry" + got);
  Check(code == 3, "a stranger whose loader entry names our program is refused as not ours" + got);
}

LRESULT CALLBACK SquatterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Run from a copy of this program in another folder: it holds the name our
// program takes for its one toolbar and shows a window of our form's
// class, above others, until that window is closed.
int Squat() {
  const HANDLE one = CreateMutexW(nullptr, FALSE, L"Local\\tovrek-vulser.toolbar");
  WNDCLASSW wc{};
  wc.lpfnWndProc = SquatterProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = vulser::win32::kFormClass;
  RegisterClassW(&wc);
  const HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"tovrek auto-vulser",
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 80, nullptr, nullptr, wc.hInstance,
                                      nullptr);
  if (one == nullptr || window == nullptr) return 2;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  CloseHandle(one);
  return 0;
}

// A program from another folder holds our toolbar's name and shows a window
// of our form's class: vulser.exe started then does not step aside for it.
// Its toolbar shows and announces itself in the room; started again, it
// steps aside for that toolbar, though the squatter's window comes first.
void CheckSquatter(Driver& client) {
  const auto loads = [&client] {
    int n = 0;
    for (const auto& line : client.Received()) n += EndsWith(line.bytes, "tovrek auto-vulser by qex - load");
    return n;
  };
  PROCESS_INFORMATION squatter{};
  const std::wstring copy = StartCopy(L"vulser-squatter-", {L"--squat"}, squatter);
  Check(!copy.empty(), "the squatter starts");
  if (copy.empty()) return;
  HWND squat = nullptr;
  Check(WaitUntil([&] {
          const auto found = vulser::real::WindowsOf(squatter.dwProcessId, vulser::win32::kFormClass);
          squat = found.empty() ? nullptr : found.front();
          return squat != nullptr && IsWindowVisible(squat);
        }, 60000),
        "the squatter holds the name and shows a window of our form's class");
  const int before = loads();
  const std::wstring program = vulser::win32::BesideExecutable(L"vulser.exe");
  SetEnvironmentVariableW(vulser::win32::kTestStoreVariable, L"1");
  PROCESS_INFORMATION ours{};
  Check(vulser::real::StartProcess(program, {}, ours), "vulser.exe starts");
  // It first gives a toolbar of ours that may still be starting a while.
  bool shown = false, left = false;
  const bool decided = WaitUntil([&] {
    for (HWND w : vulser::real::WindowsOf(ours.dwProcessId, vulser::win32::kFormClass)) shown |= IsWindowVisible(w) != 0;
    left = ours.hProcess == nullptr || WaitForSingleObject(ours.hProcess, 0) == WAIT_OBJECT_0;
    return shown || left;
  }, 60000);
  Check(decided && shown, std::string("beside the squatter, our toolbar shows") + (left ? "; vulser.exe left" : ""));
  if (shown) {
    Check(WaitUntil([&] { return loads() == before + 1; }, 60000),
          "its load line reaches the room, got " + std::to_string(loads() - before));
    SetWindowPos(squat, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Check(FindWindowExW(nullptr, nullptr, vulser::win32::kFormClass, nullptr) == squat,
          "the squatter's window is the first of our form's class");
    PROCESS_INFORMATION again{};
    DWORD code = 1;
    Check(vulser::real::StartProcess(program, {}, again) && WaitForSingleObject(again.hProcess, 60000) == WAIT_OBJECT_0 &&
              GetExitCodeProcess(again.hProcess, &code) && code == 0,
          "started again, it steps aside for our toolbar");
    EndStarted(again);
    Check(loads() == before + 1, "one load line, got " + std::to_string(loads() - before));
    Check(WaitForSingleObject(ours.hProcess, 0) == WAIT_TIMEOUT, "our toolbar runs on");
  }
  EndStarted(ours);
  PostMessageW(squat, WM_CLOSE, 0, 0);
  WaitForSingleObject(squatter.hProcess, 30000);
  EndStarted(squatter);
  DeleteFileW(copy.c_str());
}

// From bin/traced, beside the DLL's test build, which asks which program a
// process runs as on Windows XP: our owner is taken as ours, strangers are
// refused.
int StrangersOnly() {
  Driver client;
  if (!OpenClient(client)) {
    std::printf("FAIL cannot start the stand-in client\n");
    return 1;
  }
  Owner owner = StartOwner("command");
  Check(owner.process.hProcess != nullptr, "our owner, from the DLL's folder, attached");
  EndOwner(owner);
  CheckStrangers(client);
  CheckPosingStranger();
  return vulser::check::Report();
}

// Our programs ended one after another, with no Enter in between, more
// often than a box has room for watchers: each new one is watched all the
// same, as those of ended programs give up their place.
void CheckRestartsWithoutEnter() {
  for (int round = 1; round <= 2 * vulser::enter::kMaxWatchers; ++round) {
    Owner owner = StartOwner("quiet");
    Check(owner.process.hProcess != nullptr, "start " + std::to_string(round) + " with no Enter since the last: watched");
    EndOwner(owner);
  }
}

// Another program sends the room's box its last messages, as anyone can.
// The box lives on (the stand-in's box, like a real rich edit box, drops
// its own data on WM_NCDESTROY and takes no more typing), and so does
// everything of ours on it: our program's next look finds the box watched,
// our subclass is not put on top of our own, and the messages the box gets
// after that pass through ours once, with the client alive. In the next
// room, lines are faded and commands answered.
void CheckLastMessagesFromAStranger(Driver& client) {
  Owner owner = StartOwner("both");
  const HWND box = RoomBox();
  const LONG_PTR proc = GetWindowLongPtrA(box, GWLP_WNDPROC);
  DWORD_PTR ignored = 0;
  for (const UINT message : {WM_DESTROY, WM_NCDESTROY}) SendMessageTimeoutW(box, message, 0, 0, SMTO_NORMAL, 30000, &ignored);
  Check(Tick(owner), "our program's next look");
  Check(Watching(box, ControllerOf(owner)), "after a stranger's WM_NCDESTROY the box is still watched");
  Check(GetWindowLongPtrA(box, GWLP_WNDPROC) == proc, "our subclass was not put on the box again");
  for (int i = 0; i < 3; ++i) {
    Check(SendMessageTimeoutA(box, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 30000, &ignored) != 0, "the box answers");
  }
  unsigned long pending = 0;
  Check(client.Pending(pending), "the client lives");
  Check(client.Command(vulser::standin::kClose, "lobby") && client.OpenRoom("lobby") && Tick(owner), "a new room");
  Check(client.Type("/auto on\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - auto vulse on"),
        "commands answered, got " + Newest(client));
  Check(client.Type("faded\r", 30) && Faded(Newest(client)), "lines are faded, got " + Newest(client));
  EndOwner(owner);
}

// What only our program may say, said by another program with numbers of
// its guessing: that our auto-fade is on, in red; a report of "/auto on"
// sent to our program; and, while our program's handler runs for a
// report, its claim, its end, a write and a message box in the client.
// None of it is taken, and the client and our hooks go on as before.
void CheckStrangersWords(Driver& client) {
  using namespace vulser::hookdll;
  const auto send = [](HWND to, ULONG_PTR kind, const void* data, DWORD size) {
    COPYDATASTRUCT copy{kind, size, const_cast<void*>(data)};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 30000, &answer) != 0
               ? static_cast<LRESULT>(answer)
               : 0;
  };
  ULONG64 seed = GetTickCount() | 1;
  const auto guess = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  Owner owner = StartOwner("command");
  const HWND controller = ControllerOf(owner);
  const HWND box = RoomBox();
  const HWND service = ServiceOf(box);
  Check(service != nullptr, "the DLL's service window in the client");
  TellRequest red{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(box), {}, ~0ULL,
                  {vulser::enter::kFadeInPlace, {}}};
  red.state.swatches.fill({255, 0, 0});
  int taken = 0;
  for (int i = 0; i < 200; ++i) {
    red.secret = i == 0 ? vulser::enter::Secret{} : vulser::enter::Secret{guess(), guess()};
    taken += send(service, kTellData, &red, sizeof red) == kToldTaken;
  }
  Check(taken == 0, "a stranger's word of what our program wants is refused, " + std::to_string(taken) + " taken");
  Check(client.Type("plain\r", 30) && Newest(client) == "plain", "auto-fade stays off, got " + Newest(client));

  Check(client.Type("/auto on", 30), "\"/auto on\" in the box");
  const std::size_t lines = client.Received().size();
  taken = 0;
  for (int i = 0; i < 200; ++i) {
    const ReportRequest report{reinterpret_cast<ULONG_PTR>(box), i < 2 ? static_cast<ULONG64>(i) : guess()};
    taken += send(controller, kReportData, &report, sizeof report) == kTaken;
  }
  Check(taken == 0, "a report our DLL did not send is not taken, " + std::to_string(taken) + " taken");
  Check(BoxText(box) == "/auto on" && client.Received().size() == lines, "nor acted on: box " + BoxText(box));
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_NORMAL, 30000, &ignored);
  Check(client.Type("plain\r", 30) && Newest(client) == "plain", "auto-fade is still off, got " + Newest(client));
  EndOwner(owner);

  owner = StartOwner("stall");
  Check(client.Command(vulser::standin::kType, "/save words\r"), "typed");
  Check(WaitForSingleObject(owner.held, 60000) == WAIT_OBJECT_0, "our handler runs for the report");
  taken = 0;
  for (int i = 0; i < 100; ++i) {
    const ULONG64 token = i < 2 ? static_cast<ULONG64>(i) : guess();
    const TokenRequest claim{token};
    taken += send(service, kClaimData, &claim, sizeof claim) != 0;
    taken += send(service, kDoneData, &claim, sizeof claim) != 0;
    MessageRequest message{};
    message.token = token;
    lstrcpyW(message.text, L"not from us");
    taken += send(service, kShowMessageData, &message, sizeof message) != 0;
    std::string write(sizeof(WriteRequest), '\0');
    const WriteRequest request{token, reinterpret_cast<ULONG_PTR>(box)};
    std::memcpy(write.data(), &request, sizeof request);
    write += "stranger";
    write.push_back('\0');
    taken += send(service, kWriteTextData, write.data(), static_cast<DWORD>(write.size())) != 0;
  }
  Check(taken == 0, "during a report a stranger can neither claim, end, write nor show a message box, " +
                        std::to_string(taken) + " taken");
  SetEvent(owner.go);
  Check(WaitUntil([&] { return BoxText(box).empty(); }, 60000), "our handler finishes the report");
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "our hooks go on, got " + Newest(client));
  EndOwner(owner);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--owner") == 0) return RunOwner(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "--stranger-attach") == 0) return StrangerAttach();
  if (argc == 3 && std::strcmp(argv[1], "--posing-attach") == 0) return PosingAttach();
  if (argc == 2 && std::strcmp(argv[1], "--squat") == 0) return Squat();
  if (argc == 2 && std::strcmp(argv[1], "--strangers") == 0) return StrangersOnly();
  CheckRefusal();
  Driver client;
  if (!OpenClient(client)) {
    std::printf("FAIL cannot start the stand-in client\n");
    return 1;
  }
  CheckRestartsWithoutEnter();
  CheckKilledOwners(client);
  CheckFrozenOwner(client);
  CheckHookOrders(client);
  CheckReportForAGoneBox(client);
  CheckLateReport(client);
  CheckStalledOwner(client);
  CheckRoomClosedWhileStalled(client);
  CheckAddOnOnTop(client);
  CheckAddOnBelow(client);
  CheckStrangers(client);
  CheckStrangersWords(client);
  CheckLastMessagesFromAStranger(client);
  CheckPosingStranger();
  CheckSecondStart(client);
  CheckSquatter(client);
  CheckSpellings();
  const std::string late = KeysAfterEnd(client);
  Check(late.empty(), "no key reaches a box after its end, got " + std::to_string(late.size()));
  return vulser::check::Report();
}
