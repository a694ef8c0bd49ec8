// What our handlers do in the chat client whose report they run: their
// writes into its windows, and its message box, shown in its own thread,
// both through the DLL with the report's token.
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_hook_channel.h"
#include "platform/win32/win32_hooks.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vulser::win32 {

using namespace vulser::hookdll;

namespace {

struct RemoteMessage {
  HWND service;
  MessageRequest request;
  DWORD_PTR answer;
};

DWORD WINAPI SendRemoteMessage(void* data) {
  auto* call = static_cast<RemoteMessage*>(data);
  COPYDATASTRUCT copy{kShowMessageData, sizeof call->request, &call->request};
  // As long as the user reads: the client ends the wait when the box closes,
  // or stops answering altogether.
  SendMessageTimeoutW(call->service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                      SMTO_NORMAL | SMTO_ABORTIFHUNG, INFINITE, &call->answer);
  return 0;
}

BOOL CALLBACK AddIfEnabled(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

template <std::size_t N>
bool CopyInto(wchar_t (&to)[N], const std::wstring& from) {
  if (from.size() >= N) return false;
  from.copy(to, from.size());
  to[from.size()] = L'\0';
  return true;
}

}  // namespace

// Our windows are served while the user reads, as under a message box of
// our own, and take no input meanwhile, as a message box's owner does not.
std::optional<bool> Channel::ShowMessage(platform::Hwnd box, std::uint64_t token, const std::string& text,
                                         const std::string& title) {
  const HWND service = ServiceOfReport(box);
  if (service == nullptr) return std::nullopt;
  RemoteMessage call{service, {}, 0};
  call.request.token = token;
  if (!CopyInto(call.request.title, Widen(title)) || !CopyInto(call.request.text, Widen(text))) return std::nullopt;
  const HANDLE thread = CreateThread(nullptr, 0, SendRemoteMessage, &call, 0, nullptr);
  if (thread == nullptr) return std::nullopt;
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), AddIfEnabled, reinterpret_cast<LPARAM>(&disabled));
  for (const HWND window : disabled) EnableWindow(window, FALSE);
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        WaitForSingleObject(thread, INFINITE);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CloseHandle(thread);
  for (const HWND window : disabled) EnableWindow(window, TRUE);
  return call.answer == static_cast<DWORD_PTR>(kShown);
}

std::optional<bool> Channel::Write(platform::Hwnd box, std::uint64_t token, platform::Hwnd window, const char* ansi) {
  const HWND service = ServiceOfReport(box);
  if (service == nullptr || GetWindowThreadProcessId(reinterpret_cast<HWND>(window), nullptr) !=
                                GetWindowThreadProcessId(service, nullptr)) {
    return std::nullopt;
  }
  const WriteRequest request{token, static_cast<std::uint64_t>(window)};
  std::string data(reinterpret_cast<const char*>(&request), sizeof request);
  data.append(ansi).push_back('\0');
  COPYDATASTRUCT copy{kWriteTextData, static_cast<DWORD>(data.size()), data.data()};
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kWriteWaitMs, &answer) != 0 &&
         answer == static_cast<DWORD_PTR>(kWritten);
}

std::optional<bool> Win32HookFactory::WriteForEnter(platform::Hwnd window, const char* ansi) {
  if (channel_ == nullptr) return std::nullopt;
  return channel_->Controller().WriteForReport(window, ansi);
}

std::optional<bool> Win32HookFactory::ShowMessageForEnter(const std::string& text, const std::string& title) {
  if (channel_ == nullptr) return std::nullopt;
  return channel_->Controller().ShowMessageForReport(text, title);
}

}  // namespace vulser::win32
