// Watches one window, usually another program's chat input box, for the
// Enter key, and tells the owner before the window handles it.
#pragma once

#include "fade/auto_fade.h"
#include "platform/window_system.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vulser::platform {

class MessageHook {
 public:
  virtual ~MessageHook() = default;
  // Reports the window's Enters from now on; 0 is Detach().
  virtual void Attach(Hwnd window) = 0;
  virtual void Detach() = 0;
  // The window watched, 0 for none.
  virtual Hwnd Target() const = 0;

  // Runs synchronously for each Enter in the window (the carriage return
  // typed there, or sent as WM_CHAR 13), before the window's own handling.
  std::function<void()> OnMessage;

  // What the handler does, for a back end that runs code inside the watched
  // window's program: it can then spare an Enter the wait on ours. A back
  // end that cannot simply reports every Enter.
  //
  // The handler acts only on a line whose first character is "/": others
  // need not be reported.
  virtual void ActsOnCommandsOnly() {}
  // The handler is the auto-fade (fade/auto_fade.h) over these swatches;
  // told again on every change of them, before the change shows. The back
  // end may fade the line inside the watched program, and then runs
  // OnFadedInPlace afterwards, not waited for, instead of OnMessage.
  virtual void FadesInPlace(const autofade::Swatches& /*swatches*/) {}
  std::function<void()> OnFadedInPlace;
};

class HookFactory {
 public:
  virtual ~HookFactory() = default;
  // The name is the hook object's own ("SubClass1"), for tools that look
  // at the program from outside.
  virtual std::unique_ptr<MessageHook> CreateHook(const std::string& name) = 0;

  // While a handler of one of our hooks runs for an Enter in another
  // program's box, what it writes into a window of that program's thread
  // (NUL-ended ANSI text), or the message box it shows, goes there with the
  // Enter's token, and that program takes it only while it still waits on
  // that Enter. Whether it took it; nothing when no such Enter is being
  // handled or the window is not of that thread: then the caller writes or
  // shows it itself.
  virtual std::optional<bool> WriteForEnter(Hwnd /*window*/, const char* /*ansi*/) { return std::nullopt; }
  virtual std::optional<bool> ShowMessageForEnter(const std::string& /*text*/, const std::string& /*title*/) {
    return std::nullopt;
  }
};

}  // namespace vulser::platform
