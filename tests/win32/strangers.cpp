// What another program of the user's can try through us (one that sends
// and posts messages, makes windows of any class and title, starts
// programs, and opens and suspends processes with the user's rights, but
// injects no code and reads no other process's memory): none of it changes
// what our hooks do, holds the client past its limits, or reaches anything
// of ours.
#include "hook_check.h"

#include "enter/engine.h"
#include "platform/chat_client_classes.h"
#include "wincommon/wire.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_store.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/hook_owner.h"
#include "real-desktop/processes.h"
#include "real-desktop/real_app.h"
#include "shared/enter_cases.h"

#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <string>
#include <vector>

namespace vulser::hookcheck {

using namespace vulser::hookowner;
using vulser::cases::Faded;
using vulser::check::Check;
using vulser::check::WaitUntil;
using vulser::standin::Driver;

// Run from a copy of this program in another folder: a window of our
// controller's class asks the DLL in the client to watch the room's box.
// Exits 3 when the DLL refuses it as not our program, 0 when it refuses
// otherwise, 1 when it watches, 2 when it cannot ask.
int StrangerAttach() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = vulser::wire::kControllerClass;
  RegisterClassW(&wc);
  const HWND controller = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          wc.hInstance, nullptr);
  const HWND box = RoomBox();
  const HWND service = ServiceOf(box);
  if (controller == nullptr || service == nullptr) return 2;
  vulser::wire::WatchRequest attach{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(box), 1};
  COPYDATASTRUCT request{vulser::wire::kWatchData, sizeof attach, &attach};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 30000, &answer)) {
    return 2;
  }
  if (answer == static_cast<DWORD_PTR>(vulser::wire::kNotOurProgram)) return 3;
  return answer == static_cast<DWORD_PTR>(vulser::wire::kWatching) ? 1 : 0;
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
  vulser::wire::MessageRequest request{};
  lstrcpyW(request.text, L"not from us");
  COPYDATASTRUCT copy{vulser::wire::kShowMessageData, sizeof request, &request};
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
    vulser::wire::WatchRequest attach{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(target),
                                         0x5EED};
    COPYDATASTRUCT request{vulser::wire::kWatchData, sizeof attach, &attach};
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 30000, &answer);
    Check(answer != static_cast<DWORD_PTR>(vulser::wire::kWatching),
          std::string("a stranger's attach in our program's name is refused: ") +
              (target == display ? "the room's display" : "the room's box"));
  }
  for (DWORD number : {0UL, 1UL, 0x12345678UL, 0x5EEDUL}) {
    vulser::wire::WatchRequest detach{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(RoomBox()),
                                      number};
    COPYDATASTRUCT request{vulser::wire::kUnwatchData, sizeof detach, &detach};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_NORMAL, 30000, &ignored);
  }
  Check(client.Type("still here\r", 30) && Faded(Newest(client)), "the client and our hooks work on");
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "the command hook too, got " + Newest(client));
  EndOwner(owner);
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

namespace {

LRESULT CALLBACK SquatterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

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
  using namespace vulser::wire;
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
    taken += send(service, kTellData, &red, sizeof red) == kTellTaken;
  }
  Check(taken == 0, "a stranger's word of what our program wants is refused, " + std::to_string(taken) + " taken");
  Check(client.Type("plain\r", 30) && Newest(client) == "plain", "auto-fade stays off, got " + Newest(client));

  Check(client.Type("/auto on", 30), "\"/auto on\" in the box");
  const std::size_t lines = client.Received().size();
  taken = 0;
  for (int i = 0; i < 200; ++i) {
    const ReportRequest report{reinterpret_cast<ULONG_PTR>(box), i < 2 ? static_cast<ULONG64>(i) : guess()};
    taken += send(controller, kReportData, &report, sizeof report) == kReportTaken;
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

namespace {

std::wstring Title(HWND window) {
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  return title;
}

}  // namespace

// Another program sends and posts our hidden windows (the controller, the
// hook objects' windows, the DLL's service window in the client) what
// would close, rename or destroy them, and sets garbage on them: each lives
// on with its name, and our hooks go on.
void CheckOrdersFromOutside(Driver& client) {
  Owner owner = StartOwner("both");
  const HWND box = RoomBox();
  std::vector<HWND> hidden = {ControllerOf(owner), ServiceOf(box)};
  for (HWND w : real::WindowsOf(owner.process.dwProcessId, win32::kHookClass, real::Among::MessageOnly)) {
    hidden.push_back(w);
  }
  Check(hidden.size() == 4 && hidden[0] != nullptr && hidden[1] != nullptr,
        "our hidden windows, found as anyone finds them: " + std::to_string(hidden.size()));
  std::vector<std::wstring> titles;
  for (HWND w : hidden) titles.push_back(Title(w));
  for (HWND w : hidden) real::GiveOrders(w, real::Orders::kAll);
  Check(Tick(owner), "the owner took what was posted to it, and looked again");
  for (std::size_t i = 0; i < hidden.size(); ++i) {
    Check(IsWindow(hidden[i]) && Title(hidden[i]) == titles[i],
          "hidden window " + std::to_string(i) + " lives on with its name");
  }
  Check(client.Type("/auto off\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - auto vulse off"),
        "\"/auto off\" is answered, got " + Newest(client));
  Check(client.Type("plain\r", 30) && Newest(client) == "plain", "then a line goes as typed, got " + Newest(client));
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "\"/two\" is answered, got " + Newest(client));
  EndOwner(owner);
}

// A stranger posts our controller "faded" notices of its own (the box's
// handle where the key goes, and numbers of its guessing) while a mail
// window is in front of the room: one believed would take auto-fade off.
// Back in the room, a line is faded.
void CheckForgedNotices(Driver& client) {
  Owner owner = StartOwner("both");
  const HWND controller = ControllerOf(owner);
  const HWND box = RoomBox();
  const UINT faded = RegisterWindowMessageW(wire::kFadedMessage);
  Check(client.Open("mail", {platform::client_class::kRichText}), "a mail window in front of the room");
  ULONG64 seed = GetTickCount() | 1;
  for (int i = 0; i < 200; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const WPARAM low = i == 0 ? reinterpret_cast<WPARAM>(box) : static_cast<WPARAM>(seed & 0xFFFFFFFFU);
    PostMessageW(controller, faded, low, i == 0 ? 0 : static_cast<LPARAM>(seed >> 32));
  }
  // Taken before the look that follows them in the owner's queue.
  Check(Tick(owner), "the owner took the notices");
  Check(client.Command(standin::kFront, "lobby") && Tick(owner), "back in the room");
  Check(client.Type("plain\r", 30) && Faded(Newest(client)), "auto-fade is still on, got " + Newest(client));
  Check(client.Command(standin::kClose, "mail"), "the mail window closed");
  EndOwner(owner);
}

// A stranger makes 6000 message-only windows of the DLL's service class,
// titled with the client's thread as the DLL's once were: a new program of
// ours watches the room, and its commands are answered as quickly as ever.
// (Our program looking the DLL's window up by that name, even checking its
// thread, took over a second per command among them.)
void CheckWindowsNamedLikeTheService(Driver& client) {
  Check(client.Type("plain\r", 30) && Newest(client) == "plain", "a line nobody watches");
  const double plain = NewestHeldMs(client);
  wchar_t title[16];
  wsprintfW(title, L"%lu", GetWindowThreadProcessId(RoomBox(), nullptr));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = wire::kServiceClass;
  RegisterClassW(&wc);
  std::vector<HWND> named;
  for (int i = 0; i < 6000; ++i) {
    named.push_back(CreateWindowExW(0, wc.lpszClassName, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                    nullptr));
  }
  Owner owner = StartOwner("command");
  Check(owner.process.hProcess != nullptr, "beside 6000 windows named like the DLL's, a new owner watches the room");
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "its command is answered, got " + Newest(client));
  const double held = NewestHeldMs(client);
  Check(held >= 0 && held < plain + kSlackMs,
        "as quickly as ever: held " + std::to_string(held) + " ms, a line nobody watches " + std::to_string(plain));
  EndOwner(owner);
  for (HWND w : named) DestroyWindow(w);
}

// Our program stopped (suspended, as the user's rights allow), and a
// stranger asks the DLL again and again to watch the box for it: the client
// waits for its confirm once and never again, and an ordinary line goes at
// once. Running again, our program sends back the token it was posted, and
// its commands are answered.
void CheckWatchesForAStoppedProgram(Driver& client) {
  Owner owner = StartOwner("both");
  Check(client.Type("plain\r", 30) && Faded(Newest(client)), "a line faded while our program runs");
  const double plain = NewestHeldMs(client);
  const HWND controller = ControllerOf(owner);
  const HWND box = RoomBox();
  const HWND service = ServiceOf(box);
  SuspendThread(owner.process.hThread);
  for (int i = 0; i < 6; ++i) {
    const wire::WatchRequest request{reinterpret_cast<ULONG_PTR>(controller), reinterpret_cast<ULONG_PTR>(box),
                                        static_cast<std::uint32_t>(0x5EED + i)};
    COPYDATASTRUCT copy{wire::kWatchData, sizeof request, const_cast<wire::WatchRequest*>(&request)};
    DWORD_PTR answer = 0;
    const DWORD start = GetTickCount();
    SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 30000, &answer);
    const double held = GetTickCount() - start;
    const double limit = i == 0 ? kConfirmLimitMs + kSlackMs : kSlackMs;
    Check(held < limit, "a stranger's watch " + std::to_string(i + 1) + " for our stopped program held the client " +
                            std::to_string(held) + " ms");
  }
  Check(client.Type("plain\r", 30) && Faded(Newest(client)), "an ordinary line is faded, got " + Newest(client));
  const double faded = NewestHeldMs(client);
  Check(faded < plain + kSlackMs, "and goes at once, held " + std::to_string(faded) + " ms, " + std::to_string(plain) +
                                      " while our program ran");
  ResumeThread(owner.process.hThread);
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    answered = client.Type("/rnd\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - colors randomized");
  }
  Check(answered, "running again, our program's commands are answered");
  EndOwner(owner);
}

namespace {

// A window of the DLL's service class in a thread of the stranger's own:
// one that answers every thaw as the DLL answers a token it drew, or one
// whose thread waits on its queue and takes no message sent to it (not
// hung, to Windows). It counts the thaws it is sent.
struct StrangersService {
  bool answers = true;
  HANDLE made = nullptr, stop = nullptr;
  HANDLE thread = nullptr;
  HWND window = nullptr;
};

LONG g_thawsSeen = 0;

LRESULT CALLBACK StrangersServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && lParam != 0 &&
      reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData == wire::kThawData) {
    InterlockedIncrement(&g_thawsSeen);
    return wire::kThawed;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI StrangersServiceThread(void* data) {
  auto* s = static_cast<StrangersService*>(data);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = wire::kServiceClass;
  RegisterClassW(&wc);  // another check of ours may have registered it already
  s->window = CreateWindowExW(0, wire::kServiceClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrW(s->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StrangersServiceProc));
  SetEvent(s->made);
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &s->stop, INFINITE, s->answers ? QS_ALLINPUT : QS_POSTMESSAGE, 0);
    if (woke != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    // Sent messages are taken only by a thread that looks for them.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | (s->answers ? 0 : PM_QS_POSTMESSAGE))) DispatchMessageW(&msg);
  }
  DestroyWindow(s->window);
  return 0;
}

bool StartStrangersService(StrangersService& s, bool answers) {
  s.answers = answers;
  s.made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s.thread = CreateThread(nullptr, 0, StrangersServiceThread, &s, 0, nullptr);
  return s.thread != nullptr && WaitForSingleObject(s.made, 30000) == WAIT_OBJECT_0 && s.window != nullptr;
}

void StopStrangersService(StrangersService& s) {
  SetEvent(s.stop);
  if (s.thread != nullptr) WaitForSingleObject(s.thread, 30000);
  for (const HANDLE h : {s.thread, s.made, s.stop}) {
    if (h != nullptr) CloseHandle(h);
  }
  s = StrangersService{};
}

}  // namespace

// A stranger makes a window of the DLL's service class in a thread of its
// own and posts our program a watch answer naming it the service of that
// thread, as anyone can post one. First the window answers every thaw as
// taken: our program, frozen once (stopped while a command waited on it),
// must still be heard by the DLL when it runs again, and its commands
// answered; and the window gets no token of ours. Then a window that takes
// no message sent to it, and "frozen" notices with tokens of the
// stranger's: our program goes on taking its own messages.
void CheckAServiceOfAStranger(Driver& client) {
  Owner owner = StartOwner("both");
  const wire::Messages& m = wire::Registered();
  StrangersService answering;
  Check(StartStrangersService(answering, true), "a stranger's window of the service's class, in a thread of its own");
  g_thawsSeen = 0;
  PostMessageW(ControllerOf(owner), m.watchAnswer, reinterpret_cast<WPARAM>(answering.window),
               reinterpret_cast<LPARAM>(answering.window));
  Check(Tick(owner), "our program took the stranger's watch answer");
  SuspendThread(owner.process.hThread);
  Check(client.Type("/rnd\r", 30) && Newest(client) == "/rnd", "our program stopped: a command goes as typed");
  ResumeThread(owner.process.hThread);
  Check(WaitUntil([&] {
          return client.Type("/rnd\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - colors randomized");
        }, 60000),
        "running again, our program's commands are answered");
  Check(g_thawsSeen == 0, "the stranger's window got no token of ours, got " + std::to_string(g_thawsSeen));
  EndOwner(owner);
  StopStrangersService(answering);

  owner = StartOwner("both");
  StrangersService silent;
  Check(StartStrangersService(silent, false), "a stranger's window that takes no message sent to it");
  PostMessageW(ControllerOf(owner), m.watchAnswer, reinterpret_cast<WPARAM>(silent.window),
               reinterpret_cast<LPARAM>(silent.window));
  for (std::uint32_t i = 1; i <= 20; ++i) PostMessageW(ControllerOf(owner), m.frozen, 0x5EED0000U + i, 0x5EED);
  const DWORD start = GetTickCount();
  const bool ticked = Tick(owner);
  Check(ticked, "our program takes its own messages after the stranger's, in " +
                    std::to_string(GetTickCount() - start) + " ms");
  EndOwner(owner);
  StopStrangersService(silent);
}

namespace {

// A stranger's thread that asks the DLL, again and again until told to
// stop, to watch the box for our controller, with numbers of its own, a
// millisecond apart: the client serves it and stays as quick to type into.
struct WatchFlood {
  HWND service, controller, box;
  volatile LONG stop;
  LONG asked;
};

DWORD WINAPI FloodThread(void* data) {
  auto* flood = static_cast<WatchFlood*>(data);
  std::uint32_t number = GetCurrentThreadId();
  while (flood->stop == 0) {
    const wire::WatchRequest request{reinterpret_cast<ULONG_PTR>(flood->controller),
                                     reinterpret_cast<ULONG_PTR>(flood->box), ++number};
    COPYDATASTRUCT copy{wire::kWatchData, sizeof request, const_cast<wire::WatchRequest*>(&request)};
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(flood->service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 30000, &answer);
    InterlockedIncrement(&flood->asked);
    Sleep(1);
  }
  return 0;
}

}  // namespace

// While a stranger asks the DLL without end to watch the room's box for
// our program (each ask a confirm our program refuses at once), the user
// opens one room after another: our program's look finds each and watches
// it, and "/two" typed there is answered.
void CheckWatchFloodInOurName(Driver& client) {
  Owner owner = StartOwner("both");
  const HWND controller = ControllerOf(owner);
  WatchFlood flood{ServiceOf(RoomBox()), controller, RoomBox(), 0, 0};
  Check(flood.service != nullptr, "the DLL's service window in the client");
  const HANDLE thread = CreateThread(nullptr, 0, FloodThread, &flood, 0, nullptr);
  Check(WaitUntil([&] { return flood.asked > 100; }, 60000), "the stranger asks and asks");
  int answered = 0;
  const int rooms = 8;
  for (int room = 0; room < rooms; ++room) {
    const std::string name = "flooded " + std::to_string(room);
    Check(client.OpenRoom(name) && Tick(owner), name + ": a new room, and our program's look");
    answered += client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse");
    client.Command(standin::kClose, name);
  }
  Check(answered == rooms, "in each new room a command is answered, in " + std::to_string(answered) + " of " +
                               std::to_string(rooms) + ", after " + std::to_string(flood.asked) + " asks");
  InterlockedExchange(&flood.stop, 1);
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  EndOwner(owner);
}

namespace {

unsigned g_received = 0;  // what our DLL sent the stranger's window

LRESULT CALLBACK TakerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const wire::Messages& m = wire::Registered();
  if (message == WM_COPYDATA || message == m.faded || message == m.frozen) ++g_received;
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Run from a copy of this program in another folder, with a handle (hex)
// that a window of ours has, and the names of three events: a stranger
// readies itself (a window of its own made and gone first, so that what a
// program makes with its first window is made), sets NAME.ready, and once
// NAME.go is set (our window is gone then) makes and destroys menus until
// the handle's slot comes round again, and then a window of our
// controller's class, which gets that handle. Then it sets NAME.taken and
// counts what our DLL sends that window until it is closed. Exits with that
// count, or 100 when it did not get the handle.
int TakeHandle() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 4) return 101;
  const auto target = static_cast<ULONG_PTR>(wcstoull(arguments[2], nullptr, 16));
  const std::wstring name = arguments[3];
  LocalFree(arguments);
  const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".ready").c_str());
  const HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, (name + L".go").c_str());
  const HANDLE taken = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".taken").c_str());
  WNDCLASSW wc{};
  wc.lpfnWndProc = TakerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = wire::kControllerClass;
  RegisterClassW(&wc);
  DestroyWindow(CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr));
  DestroyMenu(CreatePopupMenu());
  if (ready == nullptr || go == nullptr || !SetEvent(ready) || WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) {
    return 100;
  }
  // A handle is a slot of the window system's table (its low 16 bits) and a
  // count that goes up by one each time the slot is taken again. Menus are
  // taken until one has our slot (the others are kept meanwhile, so that
  // the slot comes back to us), then that one is made again and again
  // until the next count is ours: then the window.
  const auto slotOf = [](ULONG_PTR handle) { return handle & 0xFFFFU; };
  std::vector<HMENU> held;
  HMENU menu = nullptr;
  while (menu == nullptr && held.size() < 60000) {
    const HMENU made = CreatePopupMenu();
    if (made == nullptr) break;
    if (slotOf(reinterpret_cast<ULONG_PTR>(made)) == slotOf(target)) {
      menu = made;
    } else {
      held.push_back(made);
    }
  }
  HWND window = nullptr;
  const DWORD start = GetTickCount();
  while (menu != nullptr && GetTickCount() - start < 120000) {
    const bool next = ((reinterpret_cast<ULONG_PTR>(menu) + 0x10000U) & 0xFFFFFFFFU) == target;
    DestroyMenu(menu);
    menu = nullptr;
    if (next) {
      window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
      break;
    }
    menu = CreatePopupMenu();
    if (menu != nullptr && slotOf(reinterpret_cast<ULONG_PTR>(menu)) != slotOf(target)) held.push_back(menu), menu = nullptr;
  }
  for (const HMENU m : held) DestroyMenu(m);
  if (window != nullptr && reinterpret_cast<ULONG_PTR>(window) != target) {
    DestroyWindow(window);
    window = nullptr;
  }
  if (window == nullptr || taken == nullptr) return 100;
  SetEvent(taken);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return static_cast<int>(g_received);
}

// Our program's controller window gone, whatever took it, and a window of a
// stranger's with its handle: the DLL sends that window nothing (no report,
// no notice), and our program's next look makes a new controller window,
// which is watched as before.
void CheckOurOldControllerHandle(Driver& client) {
  Owner owner = StartOwner("both");
  const HWND box = RoomBox();
  const HWND old = ControllerOf(owner);
  const std::wstring name = L"vulser-taker-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (name + L".ready").c_str());
  const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, (name + L".go").c_str());
  const HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, (name + L".taken").c_str());
  wchar_t hex[32];
  wsprintfW(hex, L"%IX", reinterpret_cast<ULONG_PTR>(old));
  PROCESS_INFORMATION stranger{};
  const std::wstring copy = StartCopy(L"vulser-taker-", {L"--take-handle", hex, name}, stranger);
  HANDLE waits[2] = {ready, stranger.hProcess};
  Check(!copy.empty() && WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0, "the stranger is ready");
  Check(DropController(owner), "the owner's controller window is gone");
  SetEvent(go);
  waits[0] = taken;
  const bool has = !copy.empty() && WaitForMultipleObjects(2, waits, FALSE, 180000) == WAIT_OBJECT_0;
  if (has) {
    Check(client.Type("/two\r", 30) && Newest(client) == "/two",
          "the stranger has our old handle: a command goes as typed, got " + Newest(client));
    Check(client.Type("plain\r", 30) && Newest(client) == "plain", "a line too, got " + Newest(client));
    PostMessageW(old, WM_CLOSE, 0, 0);
    DWORD received = 1;
    Check(WaitForSingleObject(stranger.hProcess, 60000) == WAIT_OBJECT_0 &&
              GetExitCodeProcess(stranger.hProcess, &received) && received == 0,
          "the stranger's window got nothing of our DLL's, got " + std::to_string(received));
  } else {
    // The window system gives a slot's handle round again only once its
    // count wraps; another program taking the slot first spoils the try.
    std::printf("note: no window of the stranger's got our old controller's handle: that part was not played\n");
  }
  EndStarted(stranger);
  if (!copy.empty()) DeleteFileW(copy.c_str());
  for (const HANDLE event : {ready, go, taken}) CloseHandle(event);
  Check(Tick(owner), "the owner's next look");
  const HWND renewed = ControllerOf(owner);
  Check(renewed != nullptr && renewed != old && Watching(box, renewed), "a new controller window, watching the box");
  Check(client.Type("/two\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse"),
        "\"/two\" is answered again, got " + Newest(client));
  EndOwner(owner);
}

// A stranger starts our own program hidden, and hides or minimises the
// toolbar of ours that runs: the user's start shows it in front and leaves.
void CheckHiddenToolbar(Driver& client) {
  (void)client;
  const std::wstring program = win32::BesideExecutable(L"vulser.exe");
  SetEnvironmentVariableW(win32::kTestStoreVariable, L"1");
  PROCESS_INFORMATION hidden{};
  Check(real::StartProcess(program, {}, hidden, SW_HIDE), "our program started hidden by a stranger");
  HWND form = nullptr;
  Check(WaitUntil([&] {
          const auto found = real::WindowsOf(hidden.dwProcessId, win32::kFormClass);
          form = found.empty() ? nullptr : found.front();
          return form != nullptr && IsWindowVisible(form);
        }, 60000),
        "its toolbar shows all the same");
  for (const int how : {SW_HIDE, SW_MINIMIZE}) {
    const std::string what = how == SW_HIDE ? "hidden" : "minimised";
    ShowWindow(form, how);
    Check(WaitUntil([&] { return how == SW_HIDE ? !IsWindowVisible(form) : IsIconic(form) != FALSE; }, 60000),
          "the toolbar " + what + " by a stranger");
    PROCESS_INFORMATION again{};
    DWORD code = 1;
    Check(real::StartProcess(program, {}, again) && WaitForSingleObject(again.hProcess, 60000) == WAIT_OBJECT_0 &&
              GetExitCodeProcess(again.hProcess, &code) && code == 0,
          "the user's start, the toolbar " + what + ", leaves");
    EndStarted(again);
    Check(WaitUntil([&] { return IsWindowVisible(form) && !IsIconic(form); }, 60000),
          "and shows the " + what + " toolbar");
  }
  EndStarted(hidden);
}

}  // namespace vulser::hookcheck

namespace vulser::hookcheck {

namespace {

// The messages of the sweep: every one from 0 to 0x3FF, then ours.
std::vector<UINT> SweptMessages() {
  std::vector<UINT> messages;
  for (UINT m = 0; m <= 0x3FF; ++m) messages.push_back(m);
  const wire::Messages& ours = wire::Registered();
  for (UINT m : {ours.watch, ours.watchAnswer, ours.faded, ours.frozen, ours.watching, win32::TargetMessage()}) {
    messages.push_back(m);
  }
  return messages;
}

// What the client does with these, whoever hooks it, is no business of
// ours: posted to any window of its thread (the DLL's service window too),
// end its loop (WM_QUIT) or call a timer's procedure named by anyone
// (WM_TIMER, under Wine); sent to the room's box, close it (WM_CLOSE, the
// system commands and keys, the non-client clicks of a close box) or end
// its data (WM_NCDESTROY, which CheckLastMessagesFromAStranger sends alone).
bool ClientsOwnAffair(UINT message, bool posted, bool box) {
  if (posted && (message == WM_QUIT || message == WM_TIMER || message == 0x118)) return true;  // 0x118: WM_SYSTIMER
  return box && (message == WM_CLOSE || message == WM_SYSCOMMAND || message == WM_NCDESTROY ||
                 (message >= WM_SYSKEYDOWN && message <= WM_SYSDEADCHAR) ||
                 (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK));
}

std::uint64_t g_sweepState = 0;
std::uint64_t Draw() {
  g_sweepState = g_sweepState * 6364136223846793005ULL + 1442695040888963407ULL;
  return g_sweepState;
}

}  // namespace

// The stranger's sweep, in a process of its own, from message number `from`
// of the list on: each sent and posted with random parameters (and a buffer
// of its own, for what Wine reads in the sender) to each window given: our
// program's, then the DLL's service window and the room's box. A parameter
// Wine reads in the sender may end it: the check starts it again after the
// message it wrote to PROGRESS last.
int SweepMessages(int argc, char** argv) {
  if (argc < 6) return 2;
  const char* progress = argv[2];
  const std::size_t from = std::strtoul(argv[3], nullptr, 10);
  std::vector<std::pair<HWND, int>> targets;  // 0 ours, 1 the service window, 2 the box
  for (int i = 4; i < argc; ++i) {
    const int kind = i == argc - 1 ? 2 : i == argc - 2 ? 1 : 0;
    targets.emplace_back(reinterpret_cast<HWND>(std::strtoull(argv[i], nullptr, 16)), kind);
  }
  static char buffer[65536];
  g_sweepState = 0x5EEDULL + from;
  for (char& c : buffer) c = static_cast<char>(Draw() >> 56);
  const std::vector<UINT> messages = SweptMessages();
  for (std::size_t i = from; i < messages.size(); ++i) {
    if (std::FILE* f = std::fopen(progress, "w"); f != nullptr) {
      std::fprintf(f, "%zu\n", i);
      std::fclose(f);
    }
    const UINT message = messages[i];
    // Below WM_USER a wParam is a count or a flag: sizes the window
    // system can carry (Wine ends a process whose message it cannot).
    const auto w = [message] { return static_cast<WPARAM>(message < WM_USER ? Draw() % 0x1000 : Draw()); };
    const auto mine = reinterpret_cast<LPARAM>(buffer);
    const std::pair<WPARAM, LPARAM> parameters[] = {
        {w(), static_cast<LPARAM>(Draw())}, {0, static_cast<LPARAM>(Draw())}, {w(), 0}, {w(), mine}};
    for (const auto& [wParam, lParam] : parameters) {
      for (const auto& [target, kind] : targets) {
        DWORD_PTR ignored = 0;
        if (kind == 0 || !ClientsOwnAffair(message, false, kind == 2)) {
          SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, 200, &ignored);
        }
        if (kind == 0 || !ClientsOwnAffair(message, true, kind == 2)) PostMessageW(target, message, wParam, lParam);
      }
    }
  }
  if (std::FILE* f = std::fopen(progress, "w"); f != nullptr) {
    std::fprintf(f, "%zu\n", messages.size());
    std::fclose(f);
  }
  return 0;
}

// A stranger sends and posts every message from 0 to 0x3FF, and each of our
// registered ones, with random parameters, to each hidden window of our
// program (its controller, its hooks' windows, any other it does not
// show), to the DLL's service window and to the room's box: our hooks still
// watch, commands are answered, auto-fade works, and neither the client nor
// our program has ended.
void CheckEveryMessage(Driver& client) {
  const std::wstring program = win32::BesideExecutable(L"vulser.exe");
  SetEnvironmentVariableW(win32::kTestStoreVariable, L"1");
  PROCESS_INFORMATION ours{};
  Check(real::StartProcess(program, {}, ours), "our program started");
  const HWND box = RoomBox();
  std::vector<HWND> targets;
  Check(WaitUntil([&] {
          targets = real::WindowsOf(ours.dwProcessId, wire::kControllerClass, real::Among::MessageOnly);
          const auto form = real::WindowsOf(ours.dwProcessId, win32::kFormClass);
          return !targets.empty() && !form.empty() && IsWindowVisible(form.front()) && client.Type("/two\r", 30) &&
                 EndsWith(Newest(client), "tovrek auto-vulser - 2 color vulse");
        }, 60000),
        "our program shows its toolbar and watches the room");
  for (HWND w : real::WindowsOf(ours.dwProcessId, win32::kHookClass, real::Among::MessageOnly)) targets.push_back(w);
  // Any other window of one of our classes that it does not show (the
  // toolbar, shown, closes on WM_CLOSE as on Alt+F4).
  for (HWND w : real::WindowsOf(ours.dwProcessId, nullptr)) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (!IsWindowVisible(w) && std::wcsncmp(name, L"tovrek-vulser.", 14) == 0) targets.push_back(w);
  }
  targets.push_back(ServiceOf(box));
  Check(targets.size() >= 4 && targets.back() != nullptr,
        "our hidden windows and the DLL's, found as anyone finds them: " + std::to_string(targets.size()));
  std::vector<std::wstring> arguments = {L"--sweep", L"", L"0"};
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring progress = std::wstring(folder) + L"vulser-sweep-" + std::to_wstring(GetCurrentProcessId());
  arguments[1] = progress;
  targets.push_back(box);  // the box last, as the sweep takes them
  for (HWND w : targets) {
    wchar_t hex[24];
    wsprintfW(hex, L"%IX", reinterpret_cast<ULONG_PTR>(w));
    arguments.push_back(hex);
  }
  const std::size_t total = SweptMessages().size();
  std::size_t next = 0;
  int restarts = 0;
  while (next < total && restarts < 200) {
    arguments[2] = std::to_wstring(next);
    PROCESS_INFORMATION stranger{};
    if (!real::StartProcess(win32::BesideExecutable(L"hook-check.exe"), arguments, stranger)) break;
    WaitForSingleObject(stranger.hProcess, 600000);
    EndStarted(stranger);
    std::size_t reached = next;
    if (std::FILE* f = _wfopen(progress.c_str(), L"r"); f != nullptr) {
      if (std::fscanf(f, "%zu", &reached) != 1) reached = next;
      std::fclose(f);
    }
    next = reached < total ? std::max(reached + 1, next + 1) : total;
    ++restarts;
  }
  DeleteFileW(progress.c_str());
  std::printf("the stranger swept %zu messages, started %d times\n", total, restarts);
  Check(next >= total, "the stranger swept every message");
  Check(WaitForSingleObject(ours.hProcess, 0) == WAIT_TIMEOUT, "our program runs on");
  unsigned long pending = 0;
  Check(client.Pending(pending), "the client runs on");
  // What the sweep typed into the box goes first.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(RoomBox(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_NORMAL, 30000, &ignored);
  Check(WaitUntil([&] { return client.Type("/auto on\r", 30) &&
                               EndsWith(Newest(client), "tovrek auto-vulser - auto vulse on"); }, 60000),
        "\"/auto on\" is answered, got " + Newest(client));
  Check(client.Type("plain\r", 30) && Faded(Newest(client)), "a line is faded, got " + Newest(client));
  Check(client.Type("/auto off\r", 30) && EndsWith(Newest(client), "tovrek auto-vulser - auto vulse off"),
        "\"/auto off\" is answered, got " + Newest(client));
  EndStarted(ours);
}

}  // namespace vulser::hookcheck
