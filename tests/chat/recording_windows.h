// Passes every call on to a real window system and records the messages, so
// that tests can compare the traffic with an expected sequence.
#pragma once

#include "platform/window_system.h"

#include <string>
#include <vector>

namespace vulser::testing {

class RecordingWindows final : public platform::WindowSystem {
 public:
  explicit RecordingWindows(platform::WindowSystem& inner) : inner_(inner) {}

  // One line per message: "SETTEXT box 'text'", "GETTEXT box 4", "CHAR box 13".
  std::vector<std::string> messages;
  // Names the handles in the log.
  std::vector<std::pair<platform::Hwnd, std::string>> names;

  platform::Hwnd FindWindowA(const char* c) override { return inner_.FindWindowA(c); }
  platform::Hwnd FindWindowExA(platform::Hwnd p, platform::Hwnd a, const char* c) override {
    return inner_.FindWindowExA(p, a, c);
  }
  platform::Hwnd GetWindow(platform::Hwnd w, unsigned c) override { return inner_.GetWindow(w, c); }
  int GetClassNameA(platform::Hwnd w, char* b, int n) override { return inner_.GetClassNameA(w, b, n); }
  std::string ToAnsi(std::string_view t) override { return inner_.ToAnsi(t); }
  std::string FromAnsi(std::string_view t) override { return inner_.FromAnsi(t); }

  std::intptr_t SendMessageA(platform::Hwnd w, unsigned m, std::uintptr_t wp, std::intptr_t lp) override {
    std::string name = w == 0 ? "0" : "?";
    for (const auto& [h, n] : names) {
      if (h == w) name = n;
    }
    switch (m) {
      case platform::kWmSetText:
        messages.push_back("SETTEXT " + name + " '" + reinterpret_cast<const char*>(lp) + "'");
        break;
      case platform::kWmGetTextLength: messages.push_back("GETTEXTLENGTH " + name); break;
      case platform::kWmGetText: messages.push_back("GETTEXT " + name + " " + std::to_string(wp)); break;
      case platform::kWmChar: messages.push_back("CHAR " + name + " " + std::to_string(wp)); break;
      default: messages.push_back("message " + std::to_string(m));
    }
    return inner_.SendMessageA(w, m, wp, lp);
  }

 private:
  platform::WindowSystem& inner_;
};

}  // namespace vulser::testing
