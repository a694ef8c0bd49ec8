#include "hooks/program.h"

#include "hooks/chat_hooks.h"

#include "ui/layout.h"

namespace vulser::hooks {

std::intptr_t HandlerWindows::SendMessageA(platform::Hwnd window, unsigned message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
  if (message == platform::kWmSetText) {
    if (const auto taken = hooks_.WriteForEnter(window, reinterpret_cast<const char*>(lParam))) return *taken;
  }
  return windows_.SendMessageA(window, message, wParam, lParam);
}

// A wide text goes on as the bytes SendMessageA writes, on either road.
std::intptr_t HandlerWindows::SendMessageW(platform::Hwnd window, unsigned message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
  if (message == platform::kWmSetText) return WindowSystem::SendMessageW(window, message, wParam, lParam);
  return windows_.SendMessageW(window, message, wParam, lParam);
}

// Where the client cannot show it (it no longer waits on that Enter), the
// user still reads it, in a box of our own.
void HandlerDialogs::ShowMessage(const std::string& text) {
  if (hooks_.ShowMessageForEnter(text, ui::kProgramName).value_or(false)) return;
  dialogs_.ShowMessage(text);
}

Program::Program(const ui::Services& services)
    : windows_(services.windows, services.hooks),
      dialogs_(services.dialogs, services.hooks),
      app_({.windows = windows_,
            .events = services.events,
            .hooks = services.hooks,
            .toolkit = services.toolkit,
            .screen = services.screen,
            .random = services.random,
            .dialogs = dialogs_,
            .store = services.store}) {
  Connect(app_);
}

}  // namespace vulser::hooks
