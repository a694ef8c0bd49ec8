// The chat bridge over real windows: a window tree of the chat client's
// classes in this process, driven through Win32WindowSystem and
// Win32EventLoop. Prints "N passed, N failed".
//   win32-bridge-check [CODEPAGE]: with a code page, the ANSI code page
//   must be that one (Wine takes it from the locale).
#include "chat/chat_bridge.h"
#include "win32/win32_windows.h"
#include "real-desktop/check.h"
#include "text/ascii.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vulser::check::Check;

std::vector<std::string> g_received;
// A rich-text box as the client's input box behaves: Enter sends the text
// and empties the box; an empty box sends nothing. It counts its length in
// characters, as a rich edit box does: fewer than its bytes in a
// double-byte code page.
LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXTLENGTH) {
    char text[4096] = {};
    DefWindowProcA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    LRESULT characters = 0;
    for (const char* c = text; *c != '\0'; c = CharNextExA(static_cast<WORD>(GetACP()), c, 0)) ++characters;
    return characters;
  }
  if (message == WM_CHAR && wParam == vulser::ascii::kEnterChar) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (text[0] != '\0') {
      g_received.emplace_back(text);
      SetWindowTextA(hwnd, "");
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND Child(HWND parent, const char* cls) {
  HWND w = CreateWindowExA(0, cls, "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // keep creation order
  return w;
}

// The client's frame destroys the window given with WM_APP: posted before a
// send, that happens when the send first lets events run, in its pause.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcA(hwnd, message, wParam, lParam);
  DestroyWindow(reinterpret_cast<HWND>(wParam));
  return 0;
}

// A line in the script of an ANSI code page, and its bytes there.
struct Script {
  unsigned codePage;
  const char* words;
  const char* bytes;
};
const Script kScripts[] = {
    {1252, "caf\xC3\xA9 cr\xC3\xA8me", "caf\xE9 cr\xE8me"},
    {1251, "\xD0\x9C\xD0\xBE\xD0\xB9 \xD1\x86\xD0\xB2\xD0\xB5\xD1\x82", "\xCC\xEE\xE9 \xF6\xE2\xE5\xF2"},  // Мой цвет
    {932, "\xE7\xA7\x81\xE3\x81\xAE\xE8\x89\xB2", "\x8E\x84\x82\xCC\x90\x46"},  // 私の色
};

// What a character the code page lacks becomes there: Windows' best fit,
// else "?"; one outside the Basic Multilingual Plane is one "?" too.
struct Unheld {
  unsigned codePage;
  const char* character;
  const char* becomes;
};
const Unheld kUnheld[] = {
    {1252, "\xC4\x81", "a"},  // ā
    {1252, "\xE4\xB8\x80", "?"},  // 一
    {1251, "\xC3\xA9", "e"},  // é
    {1251, "\xE4\xB8\x80", "?"},
    {932, "\xC3\xA9", "e"},
    {932, "\xD0\x96", "\x84\x47"},  // Ж, which 932 holds
};

std::string Bytes(HWND box) {
  char bytes[256] = {};
  GetWindowTextA(box, bytes, sizeof bytes);
  return bytes;
}

int Run(unsigned wantedCodePage) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  for (const char* cls : {"AOL Frame25", "AOL Child", "_AOL_Listbox", "_AOL_Icon"}) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = cls == std::string("AOL Frame25") ? FrameProc : DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
  }
  WNDCLASSA box{};
  box.lpfnWndProc = BoxProc;
  box.hInstance = instance;
  box.lpszClassName = "RICHCNTL";
  RegisterClassA(&box);

  vulser::win32::Win32WindowSystem windows;
  vulser::win32::Win32EventLoop events;
  vulser::chat::ChatBridge chat(windows, events);
  Check(chat.FindChatRoom() == 0, "no client, no room");
  Check(windows.FindWindowA(vulser::platform::kDesktopClass) ==
            reinterpret_cast<vulser::platform::Hwnd>(GetDesktopWindow()),
        "the desktop window, found by its class");

  HWND frame = CreateWindowExA(0, "AOL Frame25", "client", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                               instance, nullptr);
  CLIENTCREATESTRUCT ccs{};
  HWND mdi = CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD, 0, 0, 400, 300, frame, nullptr, instance, &ccs);
  HWND room = Child(mdi, "AOL Child");
  HWND display = Child(room, "RICHCNTL");
  HWND input = Child(room, "RICHCNTL");
  Child(room, "_AOL_Listbox");
  Check(chat.FindChatRoom() == 0, "a room without a button is no room");
  Child(room, "_AOL_Icon");

  const auto handle = [](HWND h) { return reinterpret_cast<vulser::platform::Hwnd>(h); };
  Check(chat.FindChatRoom() == handle(room), "the room, found by its classes");
  Check(windows.FindWindowExA(handle(room), 0, "richcntl") == handle(display), "classes match in any case");
  Check(chat.FindChatDisplay(handle(room)) == handle(display), "the display is the first rich-text box");
  Check(chat.FindRoomBox(handle(room)) == handle(input), "the input box is the next");
  Check(chat.FindChildWithClassPrefix(handle(room), "richcntl") == handle(display), "prefix walk");
  Check(chat.ReadClassName(handle(input)) == "RICHCNTL", "class name");
  Check(chat.GetBoxText(0).empty(), "window 0 reads empty");

  chat.SendChatLine("hello");
  Check(g_received == std::vector<std::string>{"hello"}, "send with an empty box");

  SetWindowTextA(input, "hel");
  const double start = events.Now();
  chat.SendChatLine("line");
  const double took = events.Now() - start;
  Check(g_received.size() == 2 && g_received[1] == "line", "send with unsent text");
  Check(chat.GetBoxText(handle(input)) == "hel", "the unsent text comes back");
  // At least the pause; how much longer depends on the machine's load.
  Check(took >= 0.3, "a 0.3 s pause");

  if (wantedCodePage != 0) Check(GetACP() == wantedCodePage, "the ANSI code page is " + std::to_string(wantedCodePage));
  if (GetACP() == 1252) {
    chat.SetBoxText(handle(input), "\xC3\xAD`\xC2\xB7\xC2\xAD\xE2\x80\xBA");
    char bytes[16] = {};
    GetWindowTextA(input, bytes, sizeof bytes);
    Check(std::string(bytes) == "\xED\x60\xB7\xAD\x9B", "the decoration leaves as Windows-1252 bytes");
    Check(chat.GetBoxText(handle(input)) == "\xC3\xAD`\xC2\xB7\xC2\xAD\xE2\x80\xBA", "and comes back");
  }

  // On the code page of the locale: a line in its script goes in as its
  // bytes and comes back whole; unsent words in it come back after a send.
  const std::string page = " (code page " + std::to_string(GetACP()) + ")";
  for (const Script& script : kScripts) {
    if (script.codePage != GetACP()) continue;
    chat.SetBoxText(handle(input), script.words);
    Check(Bytes(input) == script.bytes, "a line in the code page's script goes in as its bytes" + page);
    Check(chat.GetBoxText(handle(input)) == script.words, "and is read back whole" + page);
    chat.SendChatLine("line");
    Check(g_received.back() == "line", "sent with unsent words in the script" + page);
    Check(chat.GetBoxText(handle(input)) == script.words, "the unsent words come back" + page);
  }
  for (const Unheld& unheld : kUnheld) {
    if (unheld.codePage != GetACP()) continue;
    chat.SetBoxText(handle(input), std::string("<Font Color=#FF0000>") + unheld.character);
    Check(Bytes(input) == std::string("<Font Color=#FF0000>") + unheld.becomes,
          std::string("a character the code page lacks: one character under its tag, ") + unheld.becomes + page);
  }
  chat.SetBoxText(handle(input), "<Font Color=#FF0000>\xF0\x9F\x98\x80<Font Color=#00FF00>a");
  Check(Bytes(input) == "<Font Color=#FF0000>?<Font Color=#00FF00>a",
        "a character outside the Basic Multilingual Plane: one \"?\" under its tag" + page);
  SetWindowTextA(input, "");

  // The room closes during the pause: the rest goes nowhere, quietly.
  SetWindowTextA(input, "typed");
  PostMessageA(frame, WM_APP, reinterpret_cast<WPARAM>(room), 0);
  chat.SendChatLine("last");
  Check(!IsWindow(room), "the room closed during the pause");
  Check(!g_received.empty() && g_received.back() == "last", "the line went out before");
  Check(chat.FindChatRoom() == 0, "no room afterwards");

  DestroyWindow(frame);
  return vulser::check::Report();
}

}  // namespace

int main(int argc, char** argv) { return Run(argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0); }
