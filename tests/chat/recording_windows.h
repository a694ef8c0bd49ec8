// Passes every call on to a real window system and records the messages, so
// that tests can compare the traffic with an expected sequence.
#pragma once

#include "text/utf8.h"
#include "platform/window_system.h"

#include <string>
#include <vector>

namespace vulser::testing {

class RecordingWindows final : public platform::WindowSystem {
 public:
  explicit RecordingWindows(platform::WindowSystem& inner) : inner_(inner) {}

  // One line per message: "SETTEXT box 'text'", "GETTEXT box 4", "CHAR box 13";
  // a wide one's name ends in W ("GETTEXTW box 4").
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
    Record(w, m, wp, m == platform::kWmSetText ? reinterpret_cast<const char*>(lp) : "", "");
    return inner_.SendMessageA(w, m, wp, lp);
  }
  std::intptr_t SendMessageW(platform::Hwnd w, unsigned m, std::uintptr_t wp, std::intptr_t lp) override {
    Record(w, m, wp, m == platform::kWmSetText ? utf8::FromUtf16(reinterpret_cast<const char16_t*>(lp)) : "", "W");
    return inner_.SendMessageW(w, m, wp, lp);
  }

 private:
  void Record(platform::Hwnd w, unsigned m, std::uintptr_t wp, const std::string& text, const std::string& wide) {
    std::string name = w == 0 ? "0" : "?";
    for (const auto& [h, n] : names) {
      if (h == w) name = n;
    }
    switch (m) {
      case platform::kWmSetText: messages.push_back("SETTEXT" + wide + " " + name + " '" + text + "'"); break;
      case platform::kWmGetTextLength: messages.push_back("GETTEXTLENGTH" + wide + " " + name); break;
      case platform::kWmGetText: messages.push_back("GETTEXT" + wide + " " + name + " " + std::to_string(wp)); break;
      case platform::kWmChar: messages.push_back("CHAR" + wide + " " + name + " " + std::to_string(wp)); break;
      default: messages.push_back("message" + wide + " " + std::to_string(m));
    }
  }

  platform::WindowSystem& inner_;
};

}  // namespace vulser::testing
