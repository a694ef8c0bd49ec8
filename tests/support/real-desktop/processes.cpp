#include "real-desktop/processes.h"

namespace vulser::real {

namespace {

// Quotes go around an empty argument and one with a blank or a quote in
// it. Inside them a run of backslashes is read as it is unless a quote
// follows: then each stands doubled, and a quote of the argument gets one
// more of its own.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t ch : argument) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    line += ch;
    backslashes = 0;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

}  // namespace

std::wstring CommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // The program's name runs to the next quote, backslashes and all: a
  // path holds no quote.
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) {
    line += L' ';
    AppendArgument(line, argument);
  }
  return line;
}

bool StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                  PROCESS_INFORMATION& started, int show) {
  std::wstring line = CommandLine(program, arguments);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (show >= 0) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
  }
  started = {};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &started)) return true;
  started = {};
  return false;
}

void GiveOrders(HWND window, Orders orders) {
  DWORD_PTR ignored = 0;
  const auto both = [&](UINT message, WPARAM wParam) {
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_NORMAL, 30000, &ignored);
    PostMessageW(window, message, wParam, 0);
  };
  if (orders == Orders::kAll) {
    both(WM_CLOSE, 0);
    both(WM_SYSCOMMAND, SC_CLOSE);
  }
  both(WM_DESTROY, 0);
  both(WM_NCDESTROY, 0);
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"renamed"), SMTO_NORMAL, 30000, &ignored);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0x5EED);
  SetPropW(window, L"CC32SubclassInfo", reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5EED)));
}

std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* className, Among among, const wchar_t* title) {
  const HWND parent = among == Among::MessageOnly ? HWND_MESSAGE : nullptr;
  std::vector<HWND> found;
  for (HWND w = FindWindowExW(parent, nullptr, className, title); w != nullptr;
       w = FindWindowExW(parent, w, className, title)) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(w, &pid) && pid == processId) found.push_back(w);
  }
  return found;
}

std::wstring TextOf(HWND window) {
  wchar_t text[4096] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000,
                           &copied)) {
    return {};
  }
  return std::wstring(text, copied);
}

void PressKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof input[0]);
}

void ClickAt(int x, int y) {
  INPUT input[3] = {};
  for (INPUT& i : input) i.type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[0].mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input[0].mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, input, sizeof input[0]);
}

}  // namespace vulser::real
