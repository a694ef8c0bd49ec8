// Watches the messages of one window, usually another program's, and tells
// the owner before the window handles them.
#pragma once

#include "platform/window_system.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vulser::platform {

class MessageHook {
 public:
  virtual ~MessageHook() = default;
  // Reports the window's WM_CHAR messages from now on; 0 is Detach().
  virtual void Attach(Hwnd window) = 0;
  virtual void Detach() = 0;
  // The window watched, 0 for none.
  virtual Hwnd Target() const = 0;

  // Runs synchronously, before the window's own handling, with the
  // message's wParam (the character code).
  std::function<void(std::uint32_t wParam)> OnMessage;
};

class HookFactory {
 public:
  virtual ~HookFactory() = default;
  // The name is the hook object's own ("SubClass1"), for tools that look
  // at the program from outside.
  virtual std::unique_ptr<MessageHook> CreateHook(const std::string& name) = 0;
};

}  // namespace vulser::platform
