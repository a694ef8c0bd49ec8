// vulser.exe: the toolbar on a real Windows desktop. It needs
// vulser-hook.dll beside it for the chat box's commands and auto-fade.
#include "hooks/program.h"
#include "win32/text.h"
#include "win32/win32_hooks.h"
#include "win32/win32_store.h"
#include "win32/win32_toolkit.h"
#include "win32/win32_windows.h"
#include "ui/layout.h"

#include <windows.h>

namespace {

constexpr char kHooksOff[] = ".\nThe toolbar works; commands and auto-fade in the chat box are off.";

// A warning that holds nothing up: the chat client may be waiting on us.
DWORD WINAPI ShowWarning(void* text) {
  const auto* message = static_cast<std::wstring*>(text);
  MessageBoxW(nullptr, message->c_str(), vulser::win32::Widen(vulser::ui::kProgramName).c_str(),
              MB_OK | MB_ICONWARNING | MB_TOPMOST);
  delete message;
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace vulser;
  // One toolbar in a session: started again (a second double click), the
  // program shows the toolbar it has and leaves quietly. A name we may not
  // open is held by a run of ours with more rights (an elevated one). A
  // name held by something that shows no toolbar of a program from our
  // folder does not stop us: anybody may take the name and our form's class.
  const HANDLE one = CreateMutexW(nullptr, FALSE, L"Local\\tovrek-vulser.toolbar");
  const DWORD taken = GetLastError();
  if ((one == nullptr && taken == ERROR_ACCESS_DENIED) || (one != nullptr && taken == ERROR_ALREADY_EXISTS)) {
    if (win32::Win32Toolkit::ShowRunningToolbar(10000)) return 0;
  }
  win32::Win32WindowSystem windows;
  win32::Win32EventLoop events;
  win32::Win32Hooks hooks;
  win32::Win32Toolkit toolkit(ui::kProgramName);
  win32::Win32Store store(win32::ProgramStoreRoot());
  if (!hooks.Error().empty()) {
    const std::string text = hooks.Error() + kHooksOff;
    MessageBoxW(nullptr, win32::Widen(text).c_str(), win32::Widen(ui::kProgramName).c_str(), MB_OK | MB_ICONWARNING);
  }
  hooks.onRefused = [](const std::string& why) {
    auto* text = new std::wstring(win32::Widen(why + kHooksOff));
    if (HANDLE thread = CreateThread(nullptr, 0, ShowWarning, text, 0, nullptr); thread != nullptr) {
      CloseHandle(thread);
    } else {
      delete text;
    }
  };
  hooks::Program program(ui::ServicesOf(windows, events, hooks.Controller(), toolkit, store));
  program.App().Start();
  MSG msg;
  for (BOOL got; (got = GetMessageW(&msg, nullptr, 0, 0)) != -1;) {
    if (win32::NotOurs(msg)) continue;
    if (got == 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
