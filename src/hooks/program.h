// Our program put together from the services a desktop gives: the toolbar,
// the handlers of its two hooks, and the road that what those handlers
// write or show takes while they run for an Enter in the chat client:
// through the hooks, with that Enter's token, so that the client takes it
// only while it still waits on that Enter. The same on every desktop.
#pragma once

#include "platform/message_hook.h"
#include "platform/toolkit.h"
#include "platform/window_system.h"
#include "ui/vulse.h"

namespace vulser::hooks {

// The window system as our handlers use it: a text written into a window
// of the client whose Enter they handle goes through the hooks.
class HandlerWindows final : public platform::WindowSystem {
 public:
  HandlerWindows(platform::WindowSystem& windows, platform::HookFactory& hooks) : windows_(windows), hooks_(hooks) {}
  platform::Hwnd FindWindowA(const char* className) override { return windows_.FindWindowA(className); }
  platform::Hwnd FindWindowExA(platform::Hwnd parent, platform::Hwnd childAfter, const char* className) override {
    return windows_.FindWindowExA(parent, childAfter, className);
  }
  platform::Hwnd GetWindow(platform::Hwnd window, unsigned command) override {
    return windows_.GetWindow(window, command);
  }
  int GetClassNameA(platform::Hwnd window, char* buffer, int size) override {
    return windows_.GetClassNameA(window, buffer, size);
  }
  std::intptr_t SendMessageA(platform::Hwnd window, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
  std::intptr_t SendMessageW(platform::Hwnd window, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) override;
  std::string ToAnsi(std::string_view utf8) override { return windows_.ToAnsi(utf8); }
  std::string FromAnsi(std::string_view ansi) override { return windows_.FromAnsi(ansi); }

 private:
  platform::WindowSystem& windows_;
  platform::HookFactory& hooks_;
};

// The dialogs as our handlers use them: the message box of one that runs
// for an Enter shows over the client, whose thread has the keyboard.
class HandlerDialogs final : public platform::Dialogs {
 public:
  HandlerDialogs(platform::Dialogs& dialogs, platform::HookFactory& hooks) : dialogs_(dialogs), hooks_(hooks) {}
  std::string InputBox(const std::string& prompt, const std::string& title) override {
    return dialogs_.InputBox(prompt, title);
  }
  void ShowMessage(const std::string& text) override;

 private:
  platform::Dialogs& dialogs_;
  platform::HookFactory& hooks_;
};

class Program {
 public:
  // The desktop's own services (ui::ServicesOf).
  explicit Program(const ui::Services& services);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ui::Vulse& App() { return app_; }

 private:
  HandlerWindows windows_;
  HandlerDialogs dialogs_;
  ui::Vulse app_;
};

}  // namespace vulser::hooks
