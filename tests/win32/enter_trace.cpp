// The events of one Enter inside the chat client, as the hook DLL's test
// build records them, per case, against the table that the native tests
// play on the in-memory desktop (tests/support/shared/enter_cases.h): a change in
// what passes between the client and our program on an Enter shows here as
// a difference. Runs in bin/traced, beside that DLL and copies of our
// program and the stand-in client. Prints "N passed, N failed".
#include "win32/toolbar_windows.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/hook_owner.h"
#include "real-desktop/processes.h"
#include "real-desktop/real_app.h"
#include "real-desktop/standin_driver.h"
#include "shared/enter_cases.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vulser::check::Check;
using vulser::check::WaitUntil;

std::vector<std::string> ReadEvents(const std::wstring& path) {
  std::vector<std::string> events;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return events;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    events.push_back(text.substr(at, end - at));
  }
  return events;
}

// The two tables side by side where they differ.
std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
  std::string table;
  for (std::size_t i = 0; i < expected.size() || i < got.size(); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "", have = i < got.size() ? got[i] : "";
    char line[160];
    std::snprintf(line, sizeof line, "\n    %s %-24s | %s", want == have ? " " : "!", want.c_str(), have.c_str());
    table += line;
  }
  return table;
}

// The message box the DLL shows in the client, closed as a user would.
void CloseClientMessageBox(DWORD client) {
  for (HWND w : vulser::real::WindowsOf(client, vulser::real::kMessageBoxClass)) {
    if (IsWindowVisible(w)) PostMessageW(w, WM_COMMAND, IDOK, 0);
  }
}

void Play(vulser::standin::Driver& client, const std::wstring& trace, const vulser::cases::EnterCase& c) {
  DeleteFileW(trace.c_str());
  const DWORD id = client.ProcessId();
  Check(client.Type(c.typed, 60, [id] { CloseClientMessageBox(id); }), std::string(c.what) + ": the client takes the line");
  const auto got = ReadEvents(trace);
  Check(got == c.events,
        std::string(c.what) + ": the Enter's events (expected | recorded):" + Difference(c.events, got));
}

// The command hook of the program in that process watches a box.
bool CommandHookOn(DWORD processId) {
  for (HWND w : vulser::real::WindowsOf(processId, vulser::win32::kHookClass, vulser::real::Among::MessageOnly,
                                        L"SubClass2")) {
    DWORD_PTR target = 0;
    if (SendMessageTimeoutW(w, vulser::win32::TargetMessage(), 0, 0, SMTO_NORMAL, 30000, &target) && target != 0) {
      return true;
    }
  }
  return false;
}

// The room closes while the "/help" message box is open over it: the
// Enter goes no further, no key reaches the closed box, and the client
// takes a new room and lines again.
void CloseRoomUnderHelp(vulser::standin::Driver& client, const std::wstring& trace, DWORD program) {
  DeleteFileW(trace.c_str());
  const DWORD id = client.ProcessId();
  bool closed = false;
  const auto closeRoom = [&] {
    for (HWND w : vulser::real::WindowsOf(id, vulser::real::kMessageBoxClass)) {
      if (closed || !IsWindowVisible(w)) continue;
      closed = client.Command(vulser::standin::kClose, "lobby");
      PostMessageW(w, WM_COMMAND, IDOK, 0);
    }
  };
  Check(client.Type("/help\r", 60, closeRoom) && closed, "the room closed under the message box");
  std::vector<std::string> events;
  Check(WaitUntil([&] {
          events = ReadEvents(trace);
          return !events.empty() && events.back() == "box gone";
        }),
        "the Enter of a room gone goes no further:" + Difference({"...", "box gone"}, events));
  // Our program ends its report all the same: the client is not held once
  // the user has closed the message box.
  Check(std::find(events.begin(), events.end(), "done") != events.end(),
        "our program ends the report of a room gone:" + Difference({"...", "done", "box gone"}, events));
  Check(client.OpenRoom("lobby") && WaitUntil([program] { return CommandHookOn(program); }),
        "the program's command hook watches the new room");
  Check(client.Type("after\r", 30) && vulser::hookowner::Newest(client) == "after", "the client takes lines again");
}

}  // namespace

int main() {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring trace =
      std::wstring(folder) + L"vulser-enter-trace-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  // The client started below, and so the DLL in it, records there.
  SetEnvironmentVariableW(L"VULSER_HOOK_TRACE", trace.c_str());
  vulser::standin::Driver client;
  if (!vulser::hookowner::OpenClient(client)) {
    std::printf("FAIL cannot start the stand-in client\n");
    return 1;
  }
  {
    vulser::real::RealApp app(vulser::win32::BesideExecutable(L"vulser.exe"));
    app.Start();
    const DWORD program = GetProcessId(static_cast<HANDLE>(app.Process()));
    Check(WaitUntil([program] { return CommandHookOn(program); }), "the program's command hook watches the room");
    for (const auto& c : vulser::cases::EnterCases()) {
      if (c.real) Play(client, trace, c);
    }
    CloseRoomUnderHelp(client, trace, program);
    TerminateProcess(static_cast<HANDLE>(app.Process()), 1);
    Check(WaitUntil([&app] { return app.Ended(); }), "the program ended");
    Play(client, trace, vulser::cases::kOwnerGone);
  }
  DeleteFileW(trace.c_str());
  const std::string late = vulser::hookowner::KeysAfterEnd(client);
  Check(late.empty(), "no key reaches a box after its end, got " + std::to_string(late.size()));
  return vulser::check::Report();
}
