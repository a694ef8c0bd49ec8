#include "standin_driver.h"

#include "platform/chat_client_classes.h"
#include "platform/win32/deadline.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vulser::standin {

void Driver::Pump(unsigned millis) {
  events_.DoEvents();
  events_.WaitForEvents(events_.Now() + millis / 1000.0);
}

Driver::Driver() : pendingMessage_(RegisterWindowMessageA(kPendingMessage)) {
  wchar_t dir[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, dir);
  static int count = 0;
  log_ = std::wstring(dir) + L"vulser-standin-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++count) + L".log";
  DeleteFileW(log_.c_str());
}

Driver::~Driver() {
  Quit();
  DeleteFileW(log_.c_str());
}

bool Driver::Start(const std::wstring& program) {
  if (process_ != nullptr) return true;
  std::wstring line = L"\"" + program + L"\" \"" + log_ + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  // Its control window says it is ready.
  const win32::Deadline deadline(20000);
  while (control_ == nullptr && !deadline.Passed()) {
    for (HWND w = FindWindowExA(nullptr, nullptr, kControlClass, nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, kControlClass, nullptr)) {
      DWORD pid = 0;
      if (GetWindowThreadProcessId(w, &pid) && pid == pi.dwProcessId) control_ = w;
    }
    if (control_ == nullptr) Pump(10);
  }
  if (control_ == nullptr) Quit();
  return control_ != nullptr;
}

void Driver::Quit() {
  if (process_ == nullptr) return;
  HANDLE process = process_;
  Command(kQuit, "");
  // Our own messages keep running: its windows may still talk to our hooks.
  const win32::Deadline deadline(10000);
  while (!deadline.Passed() &&
         MsgWaitForMultipleObjectsEx(1, &process, 50, QS_ALLINPUT, 0) != WAIT_OBJECT_0) {
    Pump(0);
  }
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
  CloseHandle(process);
  process_ = nullptr;
  control_ = nullptr;
}

bool Driver::Open(const std::string& name, const std::vector<std::string>& classes) {
  std::string words = name;
  for (const auto& c : classes) words += " " + c;
  return Command(kOpen, words);
}

bool Driver::OpenRoom(const std::string& name) { return Open(name, platform::client_class::kChatRoom); }

bool Driver::Command(enum Command command, const std::string& data) {
  if (control_ == nullptr) return false;
  COPYDATASTRUCT copy{};
  copy.dwData = command;
  copy.cbData = static_cast<DWORD>(data.size());
  copy.lpData = const_cast<char*>(data.data());
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(static_cast<HWND>(control_), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL, 10000, &answer) != 0 &&
         answer == 1;
}

bool Driver::Type(const std::string& bytes, double seconds, const std::function<void()>& meanwhile) {
  if (!Command(kType, bytes)) return true;  // no box to type into: nothing to wait for
  const win32::Deadline deadline(static_cast<DWORD>(seconds * 1000));
  for (;;) {
    unsigned long pending = 0;
    if (!Pending(pending)) return false;
    if (pending == 0) return true;
    if (deadline.Passed()) return false;
    if (meanwhile) meanwhile();
    Pump(1);
  }
}

bool Driver::Pending(unsigned long& count) {
  DWORD_PTR answer = 0;
  if (control_ == nullptr ||
      !SendMessageTimeoutA(static_cast<HWND>(control_), pendingMessage_, 0, 0, SMTO_NORMAL, 10000, &answer)) {
    return false;
  }
  count = static_cast<unsigned long>(answer);
  return true;
}

std::vector<Line> Driver::Received() const {
  std::vector<Line> lines;
  std::ifstream in(std::filesystem::path(log_), std::ios::binary);
  std::string entry;
  while (std::getline(in, entry)) {
    std::istringstream fields(entry);
    Line line;
    std::string hex;
    fields >> line.room >> hex >> line.enterMicros;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      line.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vulser::standin
