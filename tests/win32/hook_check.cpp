// Our hook DLL against the stand-in chat client, with a separate process as
// the hooks' owner (hook_owner.h): owners killed or frozen while they hook
// the box, both orders of the two hooks, reports that reach the owner only
// after the box has gone or after the client gave up on them, a second
// start of vulser.exe, and what strangers try (strangers.cpp). Prints
// "N passed, N failed".
#include "hook_check.h"

#include "enter/engine.h"
#include "wincommon/wire.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_hooks.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/hook_owner.h"
#include "real-desktop/processes.h"
#include "real-desktop/real_app.h"
#include "shared/enter_cases.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vulser::hookowner;
using namespace vulser::hookcheck;
using vulser::standin::Driver;

using vulser::check::Check;
using vulser::check::WaitUntil;
using vulser::cases::Faded;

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
  vulser::win32::Win32Hooks hooks;
  std::vector<std::string> told;
  hooks.onRefused = [&told](const std::string& why) { told.push_back(why); };
  Aloof aloof{CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr};
  DWORD threadId = 0;
  HANDLE thread = CreateThread(nullptr, 0, AloofThread, &aloof, 0, &threadId);
  WaitForSingleObject(aloof.made, 30000);
  auto hook = hooks.Controller().CreateHook("SubClass2");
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



// A frozen owner: ordinary lines are still faded, inside the client, at
// once; a command holds the client a few seconds at most, once, and then
// goes as typed at once; thawed, the owner takes commands again and the
// next line is faded with the colours they gave.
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
  Check(first >= 0 && first < plain + kTakeLimitMs + kSlackMs,
        "frozen: the first command held the client no longer than a report's take, held " + std::to_string(first) +
            took);
  Check(client.Type("/five\r", 30) && Newest(client) == "/five", "frozen: the next command goes as typed");
  const double second = NewestHeldMs(client);
  Check(second >= 0 && second < plain + kSlackMs, "frozen: the next command goes at once, held " +
                                                     std::to_string(second) + took);
  ResumeThread(owner.process.hThread);
  // It sends back the token it was posted, however long it takes to wake.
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
  Check(owner.process.hProcess != nullptr, "the owner watches the lobby");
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
            const wchar_t* controller = vulser::wire::kControllerClass;
            for (HWND c : vulser::real::WindowsOf(id, controller, vulser::real::Among::MessageOnly)) {
              if (Watching(box, c)) return true;
            }
            return false;
          }, 60000),
          std::string("started by ") + what + ", our program's hook watches the room");
  }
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



}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--owner") == 0) return RunOwner(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "--stranger-attach") == 0) return StrangerAttach();
  if (argc == 3 && std::strcmp(argv[1], "--posing-attach") == 0) return PosingAttach();
  if (argc == 2 && std::strcmp(argv[1], "--squat") == 0) return Squat();
  if (argc == 4 && std::strcmp(argv[1], "--take-handle") == 0) return TakeHandle();
  if (argc == 2 && std::strcmp(argv[1], "--strangers") == 0) return StrangersOnly();
  if (argc >= 5 && std::strcmp(argv[1], "--sweep") == 0) return SweepMessages(argc, argv);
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
  CheckOrdersFromOutside(client);
  CheckForgedNotices(client);
  CheckWindowsNamedLikeTheService(client);
  CheckWatchesForAStoppedProgram(client);
  CheckAServiceOfAStranger(client);
  CheckWatchFloodInOurName(client);
  CheckOurOldControllerHandle(client);
  CheckSecondStart(client);
  CheckSquatter(client);
  CheckHiddenToolbar(client);
  CheckEveryMessage(client);
  CheckSpellings();
  const std::string late = KeysAfterEnd(client);
  Check(late.empty(), "no key reaches a box after its end, got " + std::to_string(late.size()));
  return vulser::check::Report();
}
