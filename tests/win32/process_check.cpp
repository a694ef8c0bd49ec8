// Starting a program with arguments: each comes back as it was given, read
// by CommandLineToArgvW and by the C runtime of the program started (this
// one again, with --child, which answers 0 when they match). Prints
// "N passed, N failed".
#include "win32/text.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vulser::check::Check;

// Blanks, quotes, backslashes before a quote, at the end, and alone.
const std::vector<std::wstring> kArguments = {
    L"plain",      L"two words", L"",           L"say \"hi\"", L"C:\\folder with blank\\", L"back\\\\slashes",
    L"\\\\\"",     L"a\\\"b",    L"tab\there",  L"\\\\server\\share", L"\"", L"end\\",
};

bool ChildSeesTheArguments(int argc, char** argv) {
  if (argc != static_cast<int>(kArguments.size()) + 2) return false;
  for (std::size_t i = 0; i < kArguments.size(); ++i) {
    if (vulser::win32::Narrow(kArguments[i]) != argv[i + 2]) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return ChildSeesTheArguments(argc, argv) ? 0 : 1;

  const std::wstring program = L"C:\\Program Files\\some where\\program.exe";
  const std::wstring line = vulser::real::CommandLine(program, kArguments);
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> back(parsed, parsed + (parsed != nullptr ? count : 0));
  LocalFree(parsed);
  std::vector<std::wstring> expected{program};
  expected.insert(expected.end(), kArguments.begin(), kArguments.end());
  Check(back == expected, "CommandLineToArgvW reads back what was given: " + vulser::win32::Narrow(line));

  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::vector<std::wstring> arguments{L"--child"};
  arguments.insert(arguments.end(), kArguments.begin(), kArguments.end());
  PROCESS_INFORMATION child{};
  DWORD code = 1;
  Check(vulser::real::StartProcess(self, arguments, child) &&
            WaitForSingleObject(child.hProcess, vulser::check::kPatience) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(child.hProcess, &code) && code == 0,
        "the program started reads back what was given");
  if (child.hProcess != nullptr) CloseHandle(child.hProcess), CloseHandle(child.hThread);
  return vulser::check::Report();
}
