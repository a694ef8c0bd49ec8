// Message hooks on real windows, through our hook DLL inside the chat
// client: where a hook of ours fades, the DLL fades an ordinary line there
// itself; it reports to our controller window only the Enters our handlers
// act on (every Enter there until it has heard what they want), once for all
// of our hooks on that box, and their handlers run here, newest attached
// first (enter/controller.h). No <windows.h> here.
#pragma once

#include "platform/message_hook.h"

#include <functional>
#include <memory>
#include <string>

namespace vulser::win32 {

class Channel;
enum class Refusal;

class Win32HookFactory final : public platform::HookFactory {
 public:
  // Loads the DLL by its full path from beside our executable. If that
  // fails, hooks still exist but attach to nothing; Error() says why.
  Win32HookFactory();
  ~Win32HookFactory() override;
  Win32HookFactory(const Win32HookFactory&) = delete;
  Win32HookFactory& operator=(const Win32HookFactory&) = delete;
  // The hook's hidden window carries its name as its title.
  std::unique_ptr<platform::MessageHook> CreateHook(const std::string& name) override;
  const std::string& Error() const { return error_; }

  // Through the DLL with the report's token (win32_reporting_client.cpp).
  std::optional<bool> WriteForEnter(platform::Hwnd window, const char* ansi) override;
  std::optional<bool> ShowMessageForEnter(const std::string& text, const std::string& title) override;

  // Runs once, the first time a hook cannot get into the watched window's
  // program (Windows refused the hook, the hook never answered, or it could
  // not tell that we are the program beside it), with why.
  std::function<void(const std::string& why)> onRefused;

 private:
  friend class Channel;
  void Refused(Refusal why, unsigned long error);
  bool refused_ = false;
  void* module_ = nullptr;  // HMODULE
  void* proc_ = nullptr;    // HOOKPROC
  std::string error_;
  std::unique_ptr<Channel> channel_;
};

}  // namespace vulser::win32
