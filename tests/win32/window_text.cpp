// What typed_test.sh waits for before it types on: the text of the chat
// room's input box (the top room of the chat client) or of the toolbar's
// text line, read from outside as any program can.
//   window-text room|line HEX
// HEX is the text's UTF-8, two hex digits a byte, as no locale can misread
// it on the way in. Exits 0 once that box holds the text, exactly; if it
// does not within a bound no busy machine needs, prints what it holds (as
// UTF-8) and exits 1.
#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/hook_owner.h"
#include "real-desktop/processes.h"
#include "real-desktop/real_app.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The client's boxes hold bytes in the ANSI code page; ours, UTF-16. A box
// that does not answer within a second is busy: it is asked again.
bool Read(bool room, std::wstring& text) {
  const HWND box = room ? vulser::hookowner::RoomBox()
                        : static_cast<HWND>(vulser::real::ControlOf(FindWindowW(vulser::win32::kFormClass, nullptr), "Text1"));
  if (box == nullptr) return false;
  DWORD_PTR copied = 0;
  if (room) {
    char bytes[4096] = {};
    if (!SendMessageTimeoutA(box, WM_GETTEXT, sizeof bytes, reinterpret_cast<LPARAM>(bytes), SMTO_ABORTIFHUNG, 1000,
                             &copied)) {
      return false;
    }
    text = vulser::win32::Widen(std::string(bytes, copied), CP_ACP);
  } else {
    text = vulser::real::TextOf(box);
  }
  return true;
}

// UTF-8 from its hex digits; false if they are not pairs of hex digits.
bool FromHex(const std::wstring& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::wstring pair = hex.substr(i, 2);
    if (pair.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos) return false;
    bytes += static_cast<char>(std::wcstoul(pair.c_str(), nullptr, 16));
  }
  return true;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::wstring which = count == 3 ? arguments[1] : L"";
  std::string utf8;
  if ((which != L"room" && which != L"line") || !FromHex(arguments[2], utf8)) {
    std::fprintf(stderr, "usage: window-text room|line HEX\n");
    return 2;
  }
  const std::wstring expected = vulser::win32::Widen(utf8);
  std::wstring text;
  bool read = false;
  if (vulser::check::WaitUntil([&] { return (read = Read(which == L"room", text)) && text == expected; })) return 0;
  const char* box = which == L"room" ? "the room's box" : "the toolbar's line";
  if (read) {
    std::printf("%s holds \"%s\"\n", box, vulser::win32::Narrow(text).c_str());
  } else {
    std::printf("%s cannot be found or read\n", box);
  }
  return 1;
}
