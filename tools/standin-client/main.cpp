// standin-client [--room NAME] [LOG]: a small chat client with the real client's window
// classes and tree, for tests and the demo where the real one is absent.
// A frame of class "AOL Frame25" holds an MDI client; each document is an
// "AOL Child". A chat room has a display and an input box ("RICHCNTL"), a
// member list and a button. The input box takes typing as an edit box does
// (a caret, the arrow keys, Home, End, Backspace, Delete), and has the
// keyboard whenever its room does. Enter in it sends its text as a chat line
// to the room's display and the log; an empty box sends nothing. The display
// draws each line's chat HTML as the real client shows it: the colours,
// faces and styles of its tags, the tags themselves hidden. Tests drive it
// through the control window (standin_control.h).
#include "standin_control.h"

#include "fade/ascii.h"
#include "fade/hex.h"
#include "fade/preview.h"
#include "fade/utf8.h"
#include "platform/chat_client_classes.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_surface.h"

#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vulser::standin;
namespace client_class = vulser::platform::client_class;
using vulser::win32::Win32Surface;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kInset = 3;  // between a box's edge and its text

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
  // An input box's caret (a byte offset in the text), and how far its text
  // is scrolled left to keep the caret in view, in pixels.
  std::size_t caret = 0;
  int scroll = 0;
  // A display's drawing, and an input box's scroll and caret, worked out
  // again at the next paint after a change.
  std::unique_ptr<Win32Surface> surface;
  bool stale = true;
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

// A box's device context with the font its text is drawn in.
class BoxDc {
 public:
  explicit BoxDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)), old_(SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT))) {}
  ~BoxDc() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  BoxDc(const BoxDc&) = delete;
  BoxDc& operator=(const BoxDc&) = delete;
  // The width of the text's first `bytes` bytes.
  int Width(const std::string& text, std::size_t bytes) const {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(std::min(bytes, text.size())), &size);
    return size.cx;
  }
  int Height() const {
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc_, &metrics);
    return metrics.tmHeight;
  }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

// Scrolls an input box's text so that its caret shows, and moves the caret
// there when the box has the keyboard.
void PlaceCaret(HWND hwnd, Box& box) {
  const BoxDc dc(hwnd);
  const int caret = dc.Width(box.text, box.caret);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int room = std::max(1, static_cast<int>(rc.right) - 2 * kInset);
  box.scroll = std::clamp(box.scroll, std::max(0, caret - room), caret);
  box.scroll = std::min(box.scroll, std::max(0, dc.Width(box.text, box.text.size()) - room));
  if (GetFocus() == hwnd) SetCaretPos(kInset + caret - box.scroll, kInset);
}

// After a change to a box's text or caret: shown again at the next paint,
// so that a change costs the box next to nothing.
void Changed(HWND hwnd, Box& box) {
  if (box.stale) return;  // the paint is due already
  box.stale = true;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void SetText(HWND hwnd, Box& box, std::string text) {
  box.text = std::move(text);
  box.caret = box.text.size();
  Changed(hwnd, box);
}

// The log entry: the room, the line in hex, and how long the Enter took
// from being posted to reaching the box, in microseconds (-1 if not typed).
void Received(HWND box, const std::string& line, long long enterMicros) {
  const HWND document = GetParent(box);
  if (const HWND display = DisplayOf(document); display != nullptr) {
    Box& shown = *BoxOf(display);
    shown.text += line + "\n";
    Changed(display, shown);
  }
  if (g_log != nullptr) {
    std::string entry = NameOf(document) + ' ';
    for (unsigned char c : line) entry.append({vulser::kHexDigits[c >> 4], vulser::kHexDigits[c & 15]});
    entry += ' ' + std::to_string(enterMicros) + '\n';
    std::fwrite(entry.data(), 1, entry.size(), g_log);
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
    SetText(hwnd, box, "");
    Received(hwnd, line, micros);
    return;
  }
  if (ch == 8) {
    if (box.caret == 0) return;
    box.text.erase(--box.caret, 1);
  } else if (ch >= 32 && ch <= 255) {
    box.text.insert(box.caret++, 1, static_cast<char>(ch));
  } else {
    return;
  }
  Changed(hwnd, box);
}

// The keys that move an input box's caret, and Delete; false for others.
bool OnKey(HWND hwnd, Box& box, WPARAM key) {
  switch (key) {
    case VK_LEFT: box.caret -= box.caret > 0; break;
    case VK_RIGHT: box.caret += box.caret < box.text.size(); break;
    case VK_HOME: box.caret = 0; break;
    case VK_END: box.caret = box.text.size(); break;
    case VK_DELETE: box.text.erase(box.caret, 1); break;
    default: return false;
  }
  Changed(hwnd, box);
  return true;
}

// A click in an input box takes the keyboard there, the caret at the
// nearest place between two characters.
void OnClick(HWND hwnd, Box& box, int x) {
  SetFocus(hwnd);
  const BoxDc dc(hwnd);
  x += box.scroll - kInset;
  box.caret = 0;
  for (int left = 0; box.caret < box.text.size(); ++box.caret) {
    const int right = dc.Width(box.text, box.caret + 1);
    if (x < (left + right) / 2) break;
    left = right;
  }
  Changed(hwnd, box);
}

// One chat line on a display, read and drawn by the preview renderer, moved
// down to its place and wrapped where it meets the display's right edge.
// A "<" that no ">" closes and the text after it are drawn as they stand.
// Measuring draws nothing and finds the line's height.
class ChatLine final : public vulser::DrawingSurface {
 public:
  ChatLine(Win32Surface& display, int top, bool draw) : display_(display), top_(top), draw_(draw) {}

  void Draw(std::string_view html) {
    const std::size_t close = html.rfind('>');
    const std::size_t open = html.find('<', close == std::string_view::npos ? 0 : close + 1);
    vulser::RenderPreview(*this, html.substr(0, open));
    for (std::size_t pos = open; pos < html.size();) {
      const std::string_view ch = html.substr(pos, vulser::utf8::CharBytes(html, pos));
      DrawTextAt(nextX_, lastY_, ch);
      nextX_ += TextWidth(ch);
      pos += ch.size();
    }
  }
  int Height() const { return height_; }

  void SetFontName(const std::string& name) override { display_.SetFontName(name); }
  void SetFontSize(double points) override { display_.SetFontSize(points); }
  void SetBold(bool on) override { display_.SetBold(on); }
  void SetItalic(bool on) override { display_.SetItalic(on); }
  void SetUnderline(bool on) override { display_.SetUnderline(on); }
  void SetStrikethrough(bool on) override { display_.SetStrikethrough(on); }
  void SetTextColour(vulser::Colour colour) override { display_.SetTextColour(colour); }
  void Clear() override {}  // the display is cleared once for all its lines
  int TextWidth(std::string_view text) override { return display_.TextWidth(text); }
  void DrawTextAt(int x, int y, std::string_view text) override {
    using vulser::kPreviewLeftMargin, vulser::kPreviewLineHeight;
    // The line's own breaks start a row at the left again (sup and sub
    // shift a character by less than half a row).
    if (const int row = (y + kPreviewLineHeight / 2) / kPreviewLineHeight; row != row_) row_ = row, back_ = 0;
    const int width = TextWidth(text);
    if (x - back_ > kPreviewLeftMargin && x - back_ + width > display_.Width() - kInset) {
      back_ = x - kPreviewLeftMargin;
      ++wraps_;
    }
    const int at = y + wraps_ * kPreviewLineHeight;
    if (draw_) display_.DrawTextAt(x - back_, top_ + at, text);
    lastY_ = y;
    nextX_ = x + width;
    height_ = std::max(height_, at - y + (row_ + 1) * kPreviewLineHeight);
  }

 private:
  Win32Surface& display_;
  int top_;
  bool draw_;
  int row_ = 0, back_ = 0, wraps_ = 0;  // the line's own row; how far it is wrapped back, and how often
  int lastY_ = 0, nextX_ = vulser::kPreviewLeftMargin;
  int height_ = vulser::kPreviewLineHeight;
};

// A display shows its newest lines: from the top while they fit, then with
// the last one at the bottom.
void DrawLines(Win32Surface& display, const std::string& text) {
  display.Clear();
  struct Shown {
    std::string html;
    int height;
  };
  std::vector<Shown> shown;  // the newest first
  int total = 0;
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  while (total < display.Height() - kInset) {
    const std::size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    // Its bytes are in the ANSI code page; the renderer reads UTF-8.
    Shown line{vulser::win32::Narrow(vulser::win32::Widen(text.substr(start, end - start), CP_ACP)), 0};
    ChatLine measured(display, 0, false);
    measured.Draw(line.html);
    line.height = measured.Height();
    total += line.height;
    shown.push_back(std::move(line));
    if (newline == std::string::npos) break;
    end = newline;
  }
  int top = std::min(kInset, display.Height() - total);
  for (auto line = shown.rbegin(); line != shown.rend(); ++line) {
    ChatLine(display, top, true).Draw(line->html);
    top += line->height;
  }
}

void PaintDisplay(HWND hwnd, Box& box) {
  if (!box.surface) box.surface = std::make_unique<Win32Surface>(hwnd, kWhite);
  if (box.stale) DrawLines(*box.surface, box.text);
  box.stale = false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  box.surface->Paint(dc);
  EndPaint(hwnd, &ps);
}

// Begins painting a box with its text font, filled with `back`; gives its
// client area.
HDC BeginBoxPaint(HWND hwnd, PAINTSTRUCT& ps, COLORREF back, RECT& rc) {
  HDC dc = BeginPaint(hwnd, &ps);
  GetClientRect(hwnd, &rc);
  vulser::win32::FillWith(dc, rc, back);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  return dc;
}

// An input box's text on one line, scrolled to show the caret.
void PaintInput(HWND hwnd, Box& box) {
  if (box.stale) PlaceCaret(hwnd, box);
  box.stale = false;
  PAINTSTRUCT ps;
  RECT rc;
  HDC dc = BeginBoxPaint(hwnd, ps, kWhite, rc);
  TextOutA(dc, kInset - box.scroll, kInset, box.text.data(), static_cast<int>(box.text.size()));
  EndPaint(hwnd, &ps);
}

// The class name, on the plain children that stand for the room's others.
void PaintName(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  PAINTSTRUCT ps;
  RECT rc;
  HDC dc = BeginBoxPaint(hwnd, ps, RGB(220, 220, 235), rc);
  InflateRect(&rc, -kInset, -kInset);
  DrawTextA(dc, name, -1, &rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Box* box = BoxOf(hwnd);
  if (box == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      SetText(hwnd, *box, lParam ? reinterpret_cast<const char*>(lParam) : "");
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
    case WM_KEYDOWN:
      if (box->input && OnKey(hwnd, *box, wParam)) return 0;
      break;
    case WM_LBUTTONDOWN:
      if (!box->input) break;
      OnClick(hwnd, *box, GET_X_LPARAM(lParam));
      return 0;
    case WM_SETFOCUS:
      if (!box->input) break;
      CreateCaret(hwnd, nullptr, 1, BoxDc(hwnd).Height());
      PlaceCaret(hwnd, *box);
      ShowCaret(hwnd);
      return 0;
    case WM_KILLFOCUS:
      if (!box->input) break;
      DestroyCaret();
      return 0;
    case WM_PAINT:
      box->input ? PaintInput(hwnd, *box) : PaintDisplay(hwnd, *box);
      return 0;
    case WM_NCDESTROY:
      // Characters still queued for it are dropped with it.
      g_pending -= box->pending;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      delete box;
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintName(hwnd);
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
  if (cls == client_class::kRichText) return richBoxes == 1 ? RECT{4, 4, 300, 150} : RECT{4, 156, 300, 190};
  if (cls == client_class::kListbox) return RECT{306, 4, 400, 150};
  return RECT{306, 156, 400, 190};
}

bool OpenDocument(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || g_mdi == nullptr) return false;
  CloseDocument(words[0]);
  MDICREATESTRUCTA mc{};
  mc.szClass = client_class::kChild;
  mc.szTitle = words[0].c_str();
  mc.hOwner = g_instance;
  mc.x = mc.y = CW_USEDEFAULT;
  mc.cx = 420;
  mc.cy = 230;
  const HWND document = reinterpret_cast<HWND>(SendMessageA(g_mdi, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  if (document == nullptr) return false;
  int richBoxes = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const bool rich = lstrcmpiA(words[i].c_str(), client_class::kRichText) == 0;
    richBoxes += rich;
    const RECT r = PlaceOf(rich ? client_class::kRichText : words[i], richBoxes);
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
  // It took the keyboard when it opened, before it had an input box.
  if (GetFocus() == document) {
    if (const HWND box = InputBoxOf(document); box != nullptr) SetFocus(box);
  }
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
      g_mdi = CreateWindowExA(WS_EX_CLIENTEDGE, client_class::kMdiClient, nullptr,
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, hwnd, nullptr, g_instance, &ccs);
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
  const LRESULT result = DefMDIChildProcA(hwnd, message, wParam, lParam);
  // A room passes the keyboard on to its input box.
  if (message == WM_SETFOCUS) {
    if (const HWND box = InputBoxOf(hwnd); box != nullptr) SetFocus(box);
  }
  return result;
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

  Register(client_class::kFrame, FrameProc, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
  Register(client_class::kChild, DocumentProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Register(client_class::kRichText, BoxProc);
  for (const char* plain : {client_class::kListbox, client_class::kIcon, client_class::kEdit, client_class::kButton}) {
    Register(plain, PlainProc);
  }
  Register(kControlClass, ControlProc);

  g_frame = CreateWindowExA(0, client_class::kFrame, "stand-in chat client",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 300, 60, 520, 330, nullptr, nullptr,
                            instance, nullptr);
  g_control = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (g_frame == nullptr || g_control == nullptr) return 1;
  if (!room.empty()) {
    std::vector<std::string> words{std::string(room.begin(), room.end())};  // a plain ASCII name
    words.insert(words.end(), client_class::kChatRoom.begin(), client_class::kChatRoom.end());
    OpenDocument(words);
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
