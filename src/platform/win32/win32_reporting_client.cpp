// What our handlers do in the chat client whose report they run: its
// message box, shown in its own thread, and their writes into its windows,
// both through the DLL with the report's token.
#include "platform/win32/hook/hook_protocol.h"
#include "platform/win32/win32_hook_channel.h"
#include "platform/win32/win32_hooks.h"

#include <windows.h>

#include <string>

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

// The DLL's service window in the client thread whose report our handlers
// run now, and that thread; 0 when there is none.
HWND ReportingService(Channel* channel, DWORD& thread) {
  const auto box = channel != nullptr ? reinterpret_cast<HWND>(channel->Controller().Reporting()) : nullptr;
  thread = box != nullptr ? GetWindowThreadProcessId(box, nullptr) : 0;
  return thread != 0 ? ServiceWindow(thread) : nullptr;
}

template <std::size_t N>
bool CopyInto(wchar_t (&to)[N], const std::wstring& from) {
  if (from.size() >= N) return false;
  from.copy(to, from.size());
  to[from.size()] = L'\0';
  return true;
}

}  // namespace

bool Win32HookFactory::ShowMessageInReportingClient(const std::wstring& text, const std::wstring& title) {
  DWORD client = 0;
  const HWND service = ReportingService(channel_.get(), client);
  if (service == nullptr) return false;
  RemoteMessage call{service, {}, 0};
  call.request.token = channel_->Controller().ReportToken();
  if (!CopyInto(call.request.title, title) || !CopyInto(call.request.text, text)) return false;
  const HANDLE thread = CreateThread(nullptr, 0, SendRemoteMessage, &call, 0, nullptr);
  if (thread == nullptr) return false;
  // Our windows go on being served while the user reads, as under a
  // message box of our own.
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
  return call.answer == static_cast<DWORD_PTR>(kShown);
}

void Win32HookFactory::RouteReportWrites(Win32WindowSystem& windows) {
  windows.writeElsewhere = [this](platform::Hwnd window, const char* ansi, std::intptr_t& written) {
    return WriteInReportingClient(window, ansi, written);
  };
}

bool Win32HookFactory::WriteInReportingClient(platform::Hwnd window, const char* ansi, std::intptr_t& written) {
  DWORD thread = 0;
  const HWND service = ReportingService(channel_.get(), thread);
  if (service == nullptr || ansi == nullptr ||
      GetWindowThreadProcessId(reinterpret_cast<HWND>(window), nullptr) != thread) {
    return false;
  }
  const WriteRequest request{channel_->Controller().ReportToken(), static_cast<ULONG64>(window)};
  std::string data(reinterpret_cast<const char*>(&request), sizeof request);
  data.append(ansi).push_back('\0');
  COPYDATASTRUCT copy{kWriteTextData, static_cast<DWORD>(data.size()), data.data()};
  DWORD_PTR answer = 0;
  written = SendMessageTimeoutW(service, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                                SMTO_NORMAL | SMTO_ABORTIFHUNG, kWriteWaitMs, &answer) != 0 &&
            answer == static_cast<DWORD_PTR>(kWritten);
  return true;
}

}  // namespace vulser::win32
