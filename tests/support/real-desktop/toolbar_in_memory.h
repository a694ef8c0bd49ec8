// Real hooks for a toolbar that lives in memory, as the scenario runner and
// the hook owner run it beside the real chat client: its message boxes show
// in memory too, where the tests read them (nobody would close one in the
// client), while the client waits on the Enter; what its handlers write goes
// through the real hooks.
#pragma once

#include "platform/message_hook.h"

#include <memory>
#include <optional>
#include <string>

namespace vulser::real {

class HooksOfAToolbarInMemory final : public platform::HookFactory {
 public:
  explicit HooksOfAToolbarInMemory(platform::HookFactory& hooks) : hooks_(hooks) {}
  std::unique_ptr<platform::MessageHook> CreateHook(const std::string& name) override {
    return hooks_.CreateHook(name);
  }
  std::optional<bool> WriteForEnter(platform::Hwnd window, const char* ansi) override {
    return hooks_.WriteForEnter(window, ansi);
  }

 private:
  platform::HookFactory& hooks_;
};

}  // namespace vulser::real
