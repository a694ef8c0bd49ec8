#include "platform/window_system.h"

#include "text/utf8.h"

#include <algorithm>
#include <cstring>

namespace vulser::platform {

namespace {

// A wide text that needs more than this many units is cut there: the
// buffer's bytes for an ANSI window stay far from overflow.
constexpr std::uintptr_t kMaxWideUnits = std::uintptr_t{1} << 28;

}  // namespace

std::intptr_t WindowSystem::SendMessageW(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case kWmSetText: {
      const auto* wide = reinterpret_cast<const char16_t*>(lParam);
      if (wide == nullptr) return SendMessageA(window, message, wParam, 0);
      const std::string ansi = ToAnsi(utf8::FromUtf16(wide));
      return SendMessageA(window, message, wParam, reinterpret_cast<std::intptr_t>(ansi.c_str()));
    }
    case kWmGetText: {
      auto* to = reinterpret_cast<char16_t*>(lParam);
      if (wParam == 0 || to == nullptr) return 0;
      const std::uintptr_t units = std::min(wParam, kMaxWideUnits);
      // Two bytes for each character the caller has room for: enough for
      // any ANSI code page, double-byte ones included.
      std::string bytes(2 * units, '\0');
      const std::intptr_t copied =
          SendMessageA(window, kWmGetText, bytes.size(), reinterpret_cast<std::intptr_t>(bytes.data()));
      bytes.resize(std::min<std::size_t>(std::strlen(bytes.c_str()),
                                         static_cast<std::size_t>(std::clamp<std::intptr_t>(copied, 0, 2 * units - 1))));
      const std::u16string text = utf8::ToUtf16(FromAnsi(bytes));
      std::size_t n = std::min<std::size_t>(text.size(), units - 1);
      // Never half a surrogate pair.
      if (n < text.size() && n > 0 && utf8::IsHighSurrogate(text[n - 1])) --n;
      text.copy(to, n);
      to[n] = u'\0';
      return static_cast<std::intptr_t>(n);
    }
    default:
      return SendMessageA(window, message, wParam, lParam);
  }
}

}  // namespace vulser::platform
