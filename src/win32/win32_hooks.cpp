#include "win32/win32_hooks.h"

#include "wincommon/wire.h"
#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_hook_channel.h"
#include "win32/win32_windows.h"

#include <windows.h>

#include <string>
#include <utility>

namespace vulser::win32 {

using namespace vulser::wire;

namespace {

void RegisterClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// Whether we run elevated (Windows Vista on; never on XP, which has no
// such thing and refuses the question).
bool Elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  constexpr auto kTokenElevation = static_cast<TOKEN_INFORMATION_CLASS>(20);
  DWORD elevated = 0, size = 0;
  const bool known = GetTokenInformation(token, kTokenElevation, &elevated, sizeof elevated, &size) != FALSE;
  CloseHandle(token);
  return known && elevated != 0;
}

// An elevated program of ours beside a client that is not: Windows (Vista
// on) drops messages from the lower to the higher unless they are let in;
// only then are they. Looked up at run time, since Windows XP has no such
// call.
void LetClientMessagesIn() {
  if (!Elevated()) return;
  using Filter = BOOL(WINAPI*)(UINT, DWORD);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto filter = user32 != nullptr ? reinterpret_cast<Filter>(reinterpret_cast<void*>(
                                              GetProcAddress(user32, "ChangeWindowMessageFilter")))
                                        : nullptr;
  if (filter == nullptr) return;
  constexpr DWORD kAdd = 1;  // MSGFLT_ADD
  filter(WM_COPYDATA, kAdd);
  filter(Registered().watchAnswer, kAdd);
  filter(Registered().faded, kAdd);
  filter(Registered().frozen, kAdd);
}

}  // namespace

Win32Hooks::Win32Hooks() {
  RegisterClass(kControllerClass, Channel::WindowProc);
  RegisterClass(kHookClass, Channel::HookWindowProc);
  const std::wstring path = BesideExecutable(kDllName);
  // Never through the search order: only the file beside us.
  const HMODULE module =
      path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  HOOKPROC proc = nullptr;
  if (module == nullptr) {
    error_ = "cannot load " + Narrow(kDllName) + " from beside the program (error " + std::to_string(GetLastError()) +
             ")";
  } else if ((proc = reinterpret_cast<HOOKPROC>(
                  reinterpret_cast<void*>(GetProcAddress(module, kGetMessageProcName)))) == nullptr) {
    error_ = Narrow(kDllName) + " has no hook procedure";
  } else {
    LetClientMessagesIn();
  }
  module_ = module;
  channel_ = std::make_unique<Channel>(module, proc, [this](Refusal why, unsigned long error) { Refused(why, error); });
}

Win32Hooks::~Win32Hooks() {
  channel_.reset();
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

enter::HookController& Win32Hooks::Controller() { return channel_->Controller(); }

void Win32Hooks::Refused(Refusal why, unsigned long error) {
  if (std::exchange(refused_, true) || !onRefused) return;
  if (why == Refusal::kNotOurProgram) {
    onRefused("cannot watch the chat room's input box: the hook in the chat client could not confirm that this "
              "program runs from the hook's own folder");
    return;
  }
  onRefused("cannot watch the chat room's input box (error " + std::to_string(error) +
            "): Windows keeps the hook out of the chat client, as it does when the client runs as administrator "
            "and the toolbar does not");
}

}  // namespace vulser::win32
