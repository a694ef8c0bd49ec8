// Message hooks on real windows, through our hook DLL: each hook instance
// has a hidden window that the DLL, inside the watched window's process,
// reports WM_CHAR to. No <windows.h> here.
#pragma once

#include "platform/message_hook.h"

#include <functional>
#include <memory>
#include <string>

namespace vulser::win32 {

class Win32HookFactory final : public platform::HookFactory {
 public:
  // Loads the DLL by its full path from beside our executable. If that
  // fails, hooks still exist but attach to nothing; Error() says why.
  Win32HookFactory();
  ~Win32HookFactory() override;
  // The hook's hidden window carries its name as its title.
  std::unique_ptr<platform::MessageHook> CreateHook(const std::string& name) override;
  const std::string& Error() const { return error_; }

  // Runs once, the first time a hook cannot get into the watched window's
  // program (Windows refused the hook, or it never answered), with why.
  std::function<void(const std::string& why)> onRefused;
  void Refused(unsigned long error);

 private:
  bool refused_ = false;
  void* module_ = nullptr;  // HMODULE
  void* proc_ = nullptr;    // HOOKPROC
  std::string error_;
};

}  // namespace vulser::win32
