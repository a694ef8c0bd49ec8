#include "real-desktop/standin_driver.h"

#include "platform/chat_client_classes.h"
#include "win32/text.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vulser::standin {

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

unsigned long Driver::ProcessId() const { return process_ != nullptr ? GetProcessId(process_) : 0; }

bool Driver::Start(const std::wstring& program) {
  if (process_ != nullptr) return true;
  PROCESS_INFORMATION pi{};
  if (!real::StartProcess(program, {log_}, pi)) return false;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  // Its control window says it is ready.
  const std::wstring controlClass = win32::Widen(kControlClass);
  const bool ready = check::WaitUntil(
      [&] {
        const auto found = real::WindowsOf(pi.dwProcessId, controlClass.c_str());
        control_ = found.empty() ? nullptr : found.front();
        return control_ != nullptr;
      },
      20000);
  if (!ready) Quit();
  return ready;
}

void Driver::Quit() {
  if (process_ == nullptr) return;
  HANDLE process = process_;
  Command(kQuit, "");
  // Our own messages keep running: its windows may still talk to our hooks.
  if (!check::WaitUntil([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 10000)) {
    TerminateProcess(process, 1);
  }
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
  bool answers = true;
  const bool handled = check::WaitUntil(
      [&] {
        unsigned long pending = 0;
        answers = Pending(pending);
        if (!answers || pending == 0) return true;
        if (meanwhile) meanwhile();
        return false;
      },
      static_cast<unsigned long>(seconds * 1000));
  return handled && answers;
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
