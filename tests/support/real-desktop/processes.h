// Other programs: starting one with its arguments as it will read them,
// finding the windows a process owns, reading them and giving them input.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vulser::real {

// The command line that gives `program` these arguments: each one quoted
// where it must be, so that the C runtime and CommandLineToArgvW read it
// back as it is.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts the program with those arguments, and the show command for its
// first window where `show` is one (SW_HIDE, ...); false if it does not
// start. The caller closes the two handles of `started`.
bool StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                  PROCESS_INFORMATION& started, int show = -1);

// What any program can do to another's window: send and post it what would
// close, rename or destroy it (kAll; kButClose leaves out the closing,
// which a visible window of ours takes as the user's), and set garbage where
// a window's object might be kept (Wine lets it, Windows may refuse).
enum class Orders { kAll, kButClose };
void GiveOrders(HWND window, Orders orders);

enum class Among { TopLevel, MessageOnly };

// The windows of that class owned by the process, among the top-level or
// the message-only ones, with that title unless it is null.
std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* className, Among among = Among::TopLevel,
                            const wchar_t* title = nullptr);

// A window's text, asked of the window itself (GetWindowText does not ask
// another program's control), in UTF-16; empty when it does not answer
// within a second.
std::wstring TextOf(HWND window);

// Input as the user makes it, to whatever has the keyboard or lies under
// the mouse: a key pressed and released, a left click at a point of the
// screen.
void PressKey(WORD key);
void ClickAt(int x, int y);

}  // namespace vulser::real
