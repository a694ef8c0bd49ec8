// The stand-in chat client seen on the screen and typed into as a person
// would: its room display draws each line's characters in the colours
// their tags give while its log keeps the raw line, and its input box takes
// a real keyboard's keys. Prints "N passed, N failed".
#include "fade/fade.h"
#include "platform/chat_client_classes.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"
#include "real-desktop/standin_driver.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vulser::check::Check;
using vulser::check::WaitUntil;
using vulser::standin::Driver;

std::string Hex(COLORREF colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return text;
}

// The colour a font tag names, from the six digits after its "#".
COLORREF TagColour(const std::string& html, std::size_t hash) {
  const auto pair = [&](int i) { return std::stoi(html.substr(hash + 1 + i, 2), nullptr, 16); };
  return RGB(pair(0), pair(2), pair(4));
}

// The top room's display: the first rich-text box of the top document.
HWND Display() {
  namespace cls = vulser::platform::client_class;
  const HWND mdi = FindWindowExA(FindWindowA(cls::kFrame, nullptr), nullptr, cls::kMdiClient, nullptr);
  return FindWindowExA(GetWindow(mdi, GW_CHILD), nullptr, cls::kRichText, nullptr);
}

std::string TextOf(HWND window) {
  char text[4096] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// A window's client area as the screen shows it.
class Shot {
 public:
  explicit Shot(HWND window) {
    RECT rc;
    GetClientRect(window, &rc);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    width_ = rc.right, height_ = rc.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width_, height_, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; p != nullptr && i < width_ * height_; ++i) pixels_.push_back(RGB(p[i] >> 16 & 0xFF, p[i] >> 8 & 0xFF, p[i] & 0xFF));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  int Width() const { return width_; }
  bool Has(COLORREF colour, int from, int to) const {
    for (int y = 0; y < height_; ++y) {
      for (int x = std::max(from, 0); x <= std::min(to, width_ - 1); ++x) {
        if (At(x, y) == colour) return true;
      }
    }
    return false;
  }
  // The first and last column with any pixel not of the background.
  bool Ink(COLORREF background, int& first, int& last) const {
    first = width_, last = -1;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (At(x, y) != background) first = std::min(first, x), last = std::max(last, x);
      }
    }
    return last >= 0;
  }

 private:
  COLORREF At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  int width_ = 0, height_ = 0;
  std::vector<COLORREF> pixels_;
};

// The line is sent from the room's box onto a clear display; its first and
// last characters show in their colours, within a character's width of the
// ends of its ink.
void CheckLine(Driver& client, const std::string& what, const std::string& line, COLORREF first, COLORREF last) {
  const HWND display = Display();
  SendMessageA(display, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  Check(client.Type(line + "\r"), what + ": the box takes it");
  const auto received = client.Received();
  Check(!received.empty() && received.back().bytes == line, what + ": the log keeps the raw line");
  Check(TextOf(display) == line + "\n", what + ": the display's text is the raw line");
  constexpr int kCell = 6;
  std::string seen = "no ink";
  // It shows at the display's next paint.
  const bool shown = WaitUntil([&] {
    const Shot shot(display);
    int left = 0, right = 0;
    if (!shot.Ink(RGB(255, 255, 255), left, right)) return false;
    const bool firstShown = shot.Has(first, left, left + kCell - 1), lastShown = shot.Has(last, right - kCell + 1, right);
    seen = "ink from x=" + std::to_string(left) + " to " + std::to_string(right) + (firstShown ? "" : ", no " + Hex(first) + " at its start") +
           (lastShown ? "" : ", no " + Hex(last) + " at its end");
    return firstShown && lastShown;
  });
  Check(shown, what + ": first character in " + Hex(first) + ", last in " + Hex(last) + "; " + seen);
}


}  // namespace

int main() {
  Driver client;
  if (!client.Start(vulser::win32::BesideExecutable(L"standin-client.exe")) || !client.OpenRoom("lobby")) {
    std::printf("FAIL cannot start the stand-in client\n");
    return 1;
  }

  const std::string faded = vulser::Fade3(RGB(230, 0, 0), RGB(0, 170, 0), RGB(0, 0, 230), "HELLO THERE", false);
  CheckLine(client, "a faded line", faded, TagColour(faded, faded.find('#')), TagColour(faded, faded.rfind('#')));
  // A "<" that nothing closes is text, drawn in the colour of the tags before it.
  CheckLine(client, "an unclosed <", "<font color=#008000>i <font color=#0000E0><3 u", RGB(0, 128, 0), RGB(0, 0, 224));

  // A real keyboard: with the client in front its room's box has the keys;
  // they edit at the caret, and Enter sends the line.
  SetForegroundWindow(FindWindowA(vulser::platform::client_class::kFrame, nullptr));
  const std::size_t before = client.Received().size();
  for (WORD key : {WORD('A'), WORD('C'), WORD(VK_LEFT), WORD('B'), WORD(VK_END), WORD('D'), WORD('X'), WORD(VK_BACK),
                   WORD(VK_RETURN)}) {
    vulser::real::PressKey(key);
  }
  std::vector<vulser::standin::Line> received;
  (void)WaitUntil([&] { return (received = client.Received()).size() > before; });  // else the check says so
  Check(received.size() == before + 1 && received.back().bytes == "abcd" && received.back().enterMicros == -1,
        "typed keys send \"abcd\": " + (received.size() > before ? received.back().bytes : std::string("(no line)")));

  return vulser::check::Report();
}
