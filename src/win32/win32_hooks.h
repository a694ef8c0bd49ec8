// Message hooks on real windows, through our hook DLL inside the chat
// client: where a hook of ours fades, the DLL fades an ordinary line there
// itself; it reports to our controller window only the Enters our handlers
// act on (every Enter there until it has heard what they want), once for all
// of our hooks on that box, and their handlers run here, newest attached
// first (enter/controller.h). No <windows.h> here.
#pragma once

#include "enter/controller.h"

#include <functional>
#include <memory>
#include <string>

namespace vulser::win32 {

class Channel;
enum class Refusal;

class Win32Hooks {
 public:
  // Loads the DLL by its full path from beside our executable. If that
  // fails, hooks still exist but attach to nothing; Error() says why.
  Win32Hooks();
  ~Win32Hooks();
  Win32Hooks(const Win32Hooks&) = delete;
  Win32Hooks& operator=(const Win32Hooks&) = delete;

  // Makes the program's hooks, each with a hidden window that carries its
  // name as its title, and takes what their handlers write or show while
  // the client waits on them.
  enter::HookController& Controller();
  const std::string& Error() const { return error_; }

  // Runs once, the first time a hook cannot get into the watched window's
  // program (Windows refused the hook, the hook never answered, or it could
  // not tell that we are the program beside it), with why.
  std::function<void(const std::string& why)> onRefused;

 private:
  void Refused(Refusal why, unsigned long error);
  bool refused_ = false;
  void* module_ = nullptr;  // HMODULE
  std::string error_;
  std::unique_ptr<Channel> channel_;
};

}  // namespace vulser::win32
