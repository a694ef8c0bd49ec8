// standin-client [--room NAME] [LOG]: a small chat client with the real client's window
// classes and tree, for tests and the demo where the real one is absent.
// A frame of class "AOL Frame25" holds an MDI client; each document is an
// "AOL Child". A chat room has a display and an input box ("RICHCNTL"), a
// member list and a button. Enter in an input box sends its text as a chat
// line to the room's display and the log; an empty box sends nothing.
// Tests drive it through the control window (standin_control.h).
#include "standin_control.h"

#include "fade/ascii.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vulser::standin;

HINSTANCE g_instance;
HWND g_frame, g_mdi, g_control;
UINT g_pendingMessage;
long g_pending = 0;  // characters posted and not yet handled
std::FILE* g_log = nullptr;
std::map<std::string, HWND> g_documents;

// A rich-text box: a display (the first in a document) or an input box.
struct Box {
  std::string text;
  bool input = false;
  int overReport = 0;
  long pending = 0;  // posted characters not yet handled
  std::deque<LONGLONG> enters;  // when each posted Enter not yet handled was posted
  std::string room;
};

Box* BoxOf(HWND hwnd) { return reinterpret_cast<Box*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

std::string NameOf(HWND document) {
  for (const auto& [name, hwnd] : g_documents) {
    if (hwnd == document) return name;
  }
  return {};
}

HWND TopDocument() { return g_mdi == nullptr ? nullptr : GetWindow(g_mdi, GW_CHILD); }

// The second rich-text box of a document, the input box.
HWND InputBoxOf(HWND document) {
  for (HWND child = document ? GetWindow(document, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (const Box* box = BoxOf(child); box != nullptr && box->input) return child;
  }
  return nullptr;
}

HWND DisplayOf(HWND document) {
  for (HWND child = GetWindow(document, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (const Box* box = BoxOf(child); box != nullptr && !box->input) return child;
  }
  return nullptr;
}

LONGLONG Ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// The log entry: the room, the line in hex, and how long the Enter took
// from being posted to reaching the box, in microseconds (-1 if not typed).
void Received(HWND box, const std::string& line, long long enterMicros) {
  const HWND document = GetParent(box);
  if (const HWND display = DisplayOf(document); display != nullptr) {
    BoxOf(display)->text += line + "\n";
    InvalidateRect(display, nullptr, TRUE);
  }
  if (g_log != nullptr) {
    std::fprintf(g_log, "%s ", NameOf(document).c_str());
    for (unsigned char c : line) std::fprintf(g_log, "%02X", c);
    std::fprintf(g_log, " %lld\n", enterMicros);
    std::fflush(g_log);
  }
}

void OnChar(HWND hwnd, Box& box, unsigned ch) {
  if (!box.input) return;
  if (ch == 13) {
    long long micros = -1;
    // A typed Enter was posted; the program's own Enter is sent.
    if (!InSendMessage() && !box.enters.empty()) {
      LARGE_INTEGER frequency;
      QueryPerformanceFrequency(&frequency);
      micros = (Ticks() - box.enters.front()) * 1000000 / frequency.QuadPart;
      box.enters.pop_front();
    }
    if (box.text.empty()) return;
    const std::string line = std::move(box.text);
    box.text.clear();
    Received(hwnd, line, micros);
  } else if (ch == 8) {
    if (!box.text.empty()) box.text.pop_back();
  } else if (ch >= 32 && ch <= 255) {
    box.text += static_cast<char>(ch);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintText(HWND hwnd, const std::string& text, COLORREF background) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  InflateRect(&rc, -3, -2);
  // A display shows its newest lines: draw from the bottom up.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_BOTTOM);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Box* box = BoxOf(hwnd);
  if (box == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      box->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(box->text.size()) + box->overReport;
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
      const std::size_t n = std::min<std::size_t>(box->text.size(), wParam - 1);
      char* buffer = reinterpret_cast<char*>(lParam);
      box->text.copy(buffer, n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_CHAR:
      OnChar(hwnd, *box, static_cast<unsigned>(wParam) & 0xFF);
      if (box->pending > 0) --box->pending, --g_pending;
      return 0;
    case WM_PAINT:
      PaintText(hwnd, box->text, RGB(255, 255, 255));
      return 0;
    case WM_NCDESTROY:
      // Characters still queued for it are dropped with it.
      g_pending -= box->pending;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      delete box;
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    PaintText(hwnd, name, RGB(220, 220, 235));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CloseDocument(const std::string& name) {
  const auto it = g_documents.find(name);
  if (it == g_documents.end()) return;
  SendMessageA(g_mdi, WM_MDIDESTROY, reinterpret_cast<WPARAM>(it->second), 0);
  g_documents.erase(it);
}

// Children go where a chat room has them: the display across the top, the
// input box under it, the member list at the right, the button below.
RECT PlaceOf(const std::string& cls, int richBoxes) {
  if (cls == "RICHCNTL") return richBoxes == 1 ? RECT{4, 4, 300, 150} : RECT{4, 156, 300, 190};
  if (cls == "_AOL_Listbox") return RECT{306, 4, 400, 150};
  return RECT{306, 156, 400, 190};
}

bool OpenDocument(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || g_mdi == nullptr) return false;
  CloseDocument(words[0]);
  MDICREATESTRUCTA mc{};
  mc.szClass = "AOL Child";
  mc.szTitle = words[0].c_str();
  mc.hOwner = g_instance;
  mc.x = mc.y = CW_USEDEFAULT;
  mc.cx = 420;
  mc.cy = 230;
  const HWND document = reinterpret_cast<HWND>(SendMessageA(g_mdi, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  if (document == nullptr) return false;
  int richBoxes = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const bool rich = lstrcmpiA(words[i].c_str(), "RICHCNTL") == 0;
    richBoxes += rich;
    const RECT r = PlaceOf(rich ? "RICHCNTL" : words[i], richBoxes);
    const HWND child = CreateWindowExA(0, words[i].c_str(), "", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, document, nullptr, g_instance, nullptr);
    if (child == nullptr) continue;
    // Each new child goes below the others, so they stay in the order given.
    SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (rich) {
      auto* box = new Box;
      box->input = richBoxes == 2;
      box->room = words[0];
      SetWindowLongPtrA(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    }
  }
  g_documents[words[0]] = document;
  return true;
}

bool Carry(unsigned command, const std::string& data) {
  switch (command) {
    case kOpen:
      return OpenDocument(vulser::ascii::Words(data));
    case kFront: {
      const auto it = g_documents.find(data);
      if (it == g_documents.end()) return false;
      SendMessageA(g_mdi, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(it->second), 0);
      SetWindowPos(it->second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return true;
    }
    case kClose:
      CloseDocument(data);
      return true;
    case kQuit:
      DestroyWindow(g_frame);
      return true;
    case kType: {
      const HWND box = InputBoxOf(TopDocument());
      if (box == nullptr) return false;
      // Posted, as keystrokes are: the box handles them from our queue.
      Box& state = *BoxOf(box);
      for (unsigned char c : data) {
        if (!PostMessageA(box, WM_CHAR, c, 1)) continue;
        ++state.pending, ++g_pending;
        if (c == 13) state.enters.push_back(Ticks());
      }
      return true;
    }
    case kOverReport: {
      const HWND box = InputBoxOf(TopDocument());
      if (box == nullptr) return false;
      BoxOf(box)->overReport = std::atoi(data.c_str());
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const std::string data(static_cast<const char*>(copy->lpData), copy->cbData);
    return Carry(static_cast<unsigned>(copy->dwData), data) ? 1 : 0;
  }
  if (message == g_pendingMessage) return g_pending;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      CLIENTCREATESTRUCT ccs{};
      ccs.idFirstChild = 100;
      g_mdi = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              0, 0, hwnd, nullptr, g_instance, &ccs);
      return g_mdi ? 0 : -1;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefFrameProcA(hwnd, g_mdi, message, wParam, lParam);
  }
}

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProcA(hwnd, message, wParam, lParam);
}

void Register(const char* name, WNDPROC proc, HBRUSH background = nullptr) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_instance = instance;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring room;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    if (lstrcmpW(argv[i], L"--room") == 0 && i + 1 < argc) {
      room = argv[++i];
    } else if (g_log == nullptr) {
      g_log = _wfopen(argv[i], L"ab");
    }
  }
  LocalFree(argv);
  g_pendingMessage = RegisterWindowMessageA(kPendingMessage);

  Register("AOL Frame25", FrameProc, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
  Register("AOL Child", DocumentProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Register("RICHCNTL", BoxProc);
  for (const char* plain : {"_AOL_Listbox", "_AOL_Icon", "_AOL_Edit", "_AOL_Button"}) Register(plain, PlainProc);
  Register(kControlClass, ControlProc);

  g_frame = CreateWindowExA(0, "AOL Frame25", "stand-in chat client", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                            300, 60, 520, 330, nullptr, nullptr, instance, nullptr);
  g_control = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (g_frame == nullptr || g_control == nullptr) return 1;
  if (!room.empty()) {
    const std::string name(room.begin(), room.end());  // a plain ASCII name
    OpenDocument({name, "RICHCNTL", "RICHCNTL", "_AOL_Listbox", "_AOL_Icon"});
  }

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateMDISysAccel(g_mdi, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DestroyWindow(g_control);
  if (g_log != nullptr) std::fclose(g_log);
  return 0;
}
