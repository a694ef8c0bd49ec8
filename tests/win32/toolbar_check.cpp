// vulser.exe seen from outside, for what only the screen shows: the edit
// box's font, the marked swatch's border, which control gets the mouse
// where "preview" and "colors" overlap the preview strip, where typed keys
// go when the toolbar comes back to the front, and what orders from
// another program do to it. Prints "N passed, N failed".
#include "win32/text.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"
#include "real-desktop/real_app.h"

#include <windows.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

using vulser::check::Check;
using vulser::check::WaitUntil;
using vulser::real::ScreenPixel;

int main() {
  vulser::real::RealApp app(vulser::win32::BesideExecutable(L"vulser.exe"));
  app.Start();
  const auto control = [&app](const char* name) { return static_cast<HWND>(app.Control(name)); };

  // The edit box draws in the labels' font: nine "W"s are as wide as there.
  // (Wine's edit box answers no WM_GETFONT from outside, so it is measured.)
  const HWND text1 = control("Text1");
  SendMessageW(text1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"WWWWWWWWWW"));
  const int drawn = LOWORD(SendMessageW(text1, EM_POSFROMCHAR, 9, 0)) - LOWORD(SendMessageW(text1, EM_POSFROMCHAR, 0, 0));
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  SIZE w{};
  GetTextExtentPoint32W(screen, L"WWWWWWWWW", 9, &w);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  Check(drawn == w.cx, "Text1 draws in the default UI font: " + std::to_string(drawn) + " px for nine W, expected " +
                           std::to_string(w.cx));
  SendMessageW(text1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));

  // Swatch 1 starts black and marked: its border shows, the swatch stays black.
  RECT swatch;
  GetWindowRect(control("Label4"), &swatch);
  const int middle = (swatch.top + swatch.bottom) / 2;
  COLORREF edge = CLR_INVALID, inside = CLR_INVALID;
  // The first paint may come a while after the toolbar shows.
  Check(vulser::check::WaitUntil([&] {
          edge = ScreenPixel(swatch.left, middle);
          inside = ScreenPixel((swatch.left + swatch.right) / 2, middle);
          return edge != CLR_INVALID && edge != inside;
        }),
        "swatch 1 and its border are painted");
  Check(inside == RGB(0, 0, 0), "swatch 1 is black");
  Check(edge == RGB(255, 255, 255), "its border shows white on black");

  // Where "preview" and "colors" overlap the strip, the strip is on top.
  for (const char* label : {"Label15", "Label14"}) {
    RECT a, b, both;
    GetWindowRect(control(label), &a);
    GetWindowRect(control("Picture2"), &b);
    Check(IntersectRect(&both, &a, &b) != 0, std::string(label) + " overlaps Picture2");
    const POINT at{(both.left + both.right) / 2, (both.top + both.bottom) / 2};
    Check(WindowFromPoint(at) == control("Picture2"), std::string("Picture2 gets the mouse over ") + label);
    const POINT above{(a.left + a.right) / 2, a.top + 1};
    Check(WindowFromPoint(above) == control(label), std::string(label) + " gets it above the strip");
  }

  // Typed keys go to the text line when the toolbar comes back to the front
  // after another window: at a click on the line, and when, the line having
  // had the keyboard, a window manager brings the toolbar back, where
  // Windows' default would give the keyboard to the form, which takes none.
  const HWND form = static_cast<HWND>(app.Form());
  const DWORD thread = GetWindowThreadProcessId(form, nullptr);
  // Another window: a small one of ours, shown without activation, so that
  // no window manager manages it and only we bring it to the front.
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, GetSystemMetrics(SM_CXSCREEN) - 40,
                               GetSystemMetrics(SM_CYSCREEN) - 40, 20, 20, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(other, SW_SHOWNOACTIVATE);
  RECT line;
  GetWindowRect(text1, &line);
  const std::pair<const char*, std::function<void()>> returns[] = {
      {"a click on its text line", [&] { vulser::real::ClickAt((line.left + line.right) / 2, (line.top + line.bottom) / 2); }},
      {"brought back as a window manager does", [&] { SetForegroundWindow(form); }},
  };
  const auto active = [thread] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
  };
  for (const auto& [how, bringBack] : returns) {
    // Behind, and in front again, once the toolbar's own thread has seen it.
    SetForegroundWindow(other);
    Check(WaitUntil([&] { return active() == nullptr; }), std::string(how) + ": the toolbar goes behind");
    bringBack();
    Check(WaitUntil([&] { return GetForegroundWindow() == form && active() == form; }),
          std::string(how) + ": the toolbar is in front");
    for (const WORD key : {'A', 'B', 'C'}) vulser::real::PressKey(key);
    std::wstring typed;
    Check(WaitUntil([&] { return (typed = vulser::real::TextOf(text1)) == L"abc"; }),
          std::string(how) + ": the text line has the keys typed, \"" + vulser::win32::Narrow(typed) + "\"");
    SendMessageW(text1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  }
  DestroyWindow(other);

  // Another program orders the toolbar's windows about: its controls live
  // on, and the program with them; the text line still takes text, the
  // swatches still paint.
  std::vector<HWND> windows = {static_cast<HWND>(app.Form())};
  for (const char* name : {"Label1", "Label4", "Label9", "HScroll1", "Text1", "Picture2"}) windows.push_back(control(name));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    vulser::real::GiveOrders(windows[i], i == 0 ? vulser::real::Orders::kButClose : vulser::real::Orders::kAll);
  }
  for (HWND w : windows) InvalidateRect(w, nullptr, TRUE);
  SendMessageW(text1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"still here"));
  Check(!app.Ended(), "ordered about by another program, the toolbar runs on");
  for (HWND w : windows) Check(IsWindow(w) != FALSE, "each of its windows lives on");
  Check(vulser::real::TextOf(text1) == L"still here", "the text line takes text");
  Check(vulser::check::WaitUntil([&] { return ScreenPixel((swatch.left + swatch.right) / 2, middle) == RGB(0, 0, 0); }),
        "swatch 1 paints");

  return vulser::check::Report();
}
