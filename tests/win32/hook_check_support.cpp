// The checks' helpers, and this program started again as a copy.
#include "hook_check.h"

#include "real-desktop/processes.h"

namespace vulser::hookcheck {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string BoxText(HWND box) {
  char text[1024] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &ignored);
  return text;
}

// How long the newest line's Enter held the client, in milliseconds.
double NewestHeldMs(const standin::Driver& client) {
  const auto lines = client.Received();
  return lines.empty() ? -1 : lines.back().enterMicros / 1000.0;
}

// This program copied to the temporary folder, a folder not ours, and
// started there with these arguments: the copy's path, or empty when it did
// not start. The caller closes the handles and deletes the copy.
std::wstring StartCopy(const std::wstring& name, const std::vector<std::wstring>& arguments,
                       PROCESS_INFORMATION& started) {
  wchar_t self[MAX_PATH] = {}, folder[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  GetTempPathW(MAX_PATH, folder);
  const std::wstring copy = std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".exe";
  if (!CopyFileW(self, copy.c_str(), FALSE)) return L"";
  if (vulser::real::StartProcess(copy, arguments, started)) return copy;
  DeleteFileW(copy.c_str());
  return L"";
}

// Ends a started program if it still runs, and lets its handles go.
void EndStarted(PROCESS_INFORMATION& started) {
  if (started.hProcess == nullptr) return;
  TerminateProcess(started.hProcess, 1);
  WaitForSingleObject(started.hProcess, 30000);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  started = PROCESS_INFORMATION{};
}

// This program copied to a folder of its own and run with these arguments:
// the exit code it gave, or -1 when it did not start or end.
long RunCopy(const std::wstring& name, const std::vector<std::wstring>& arguments) {
  PROCESS_INFORMATION pi{};
  const std::wstring copy = StartCopy(name, arguments, pi);
  if (copy.empty()) return -1;
  DWORD code = 0;
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code);
  EndStarted(pi);
  DeleteFileW(copy.c_str());
  return ended ? static_cast<long>(code) : -1;
}

}  // namespace vulser::hookcheck
