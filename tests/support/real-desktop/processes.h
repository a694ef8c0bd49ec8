// Other programs: starting one with its arguments as it will read them, and
// finding the windows a process owns.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vulser::real {

// The command line that gives `program` these arguments: each one quoted
// where it must be, so that the C runtime and CommandLineToArgvW read it
// back as it is.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts the program with those arguments; false if it does not start.
// The caller closes the two handles of `started`.
bool StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                  PROCESS_INFORMATION& started);

enum class Among { TopLevel, MessageOnly };

// The windows of that class owned by the process, among the top-level or
// the message-only ones, with that title unless it is null.
std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* className, Among among = Among::TopLevel,
                            const wchar_t* title = nullptr);

}  // namespace vulser::real
