#include "boxes.h"

#include "chat_display.h"
#include "client_state.h"
#include "documents.h"
#include "win32/win32_surface.h"
#include "platform/window_system.h"
#include "win32/window_binding.h"
#include "text/ascii.h"

#include <windowsx.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

namespace vulser::standin {

namespace {

using win32::Win32Surface;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A rich-text box: a display (the first in a document) or an input box.
// Its text is bytes in the ANSI code page, where a character of a
// double-byte one (932, 936, 949, 950) takes two: a lead byte and a trail
// byte. It never holds a lone lead byte, and counts in characters.
struct Box {
  std::string text;
  unsigned char lead = 0;  // the lead byte of a character typed in two WM_CHARs, till its trail comes
  bool input = false;
  int overReport = 0;
  long pending = 0;  // posted characters not yet handled
  std::deque<LONGLONG> enters;  // when each posted Enter not yet handled was posted
  // An input box's caret (a byte offset in the text, at the start of a
  // character), and how far its text is scrolled left to keep the caret in
  // view, in pixels.
  std::size_t caret = 0;
  int scroll = 0;
  // A display's drawing, and an input box's scroll and caret, worked out
  // again at the next paint after a change.
  std::unique_ptr<Win32Surface> surface;
  bool stale = true;
};

Box* BoxOf(HWND hwnd) { return win32::BoundObject<Box>(hwnd); }

bool IsLead(char byte) { return IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE; }

// The byte offset of the character after the one at `at`.
std::size_t NextChar(const std::string& text, std::size_t at) {
  return std::min(text.size(), at + (IsLead(text[at]) ? 2 : 1));
}

// The byte offset of the character before `at`: found from the start, as a
// trail byte may look like a lead byte or like ASCII.
std::size_t PreviousChar(const std::string& text, std::size_t at) {
  std::size_t previous = 0;
  for (std::size_t i = 0; i < at; i = NextChar(text, i)) previous = i;
  return previous;
}

std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = NextChar(text, i)) ++n;
  return n;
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

// WM_GETTEXT: as many whole characters of the text as the buffer of
// `size` bytes takes, and its end.
LRESULT CopyText(const Box& box, WPARAM size, LPARAM buffer) {
  if (size == 0) return 0;
  std::size_t n = 0;
  while (n < box.text.size() && NextChar(box.text, n) <= size - 1) n = NextChar(box.text, n);
  char* to = reinterpret_cast<char*>(buffer);
  box.text.copy(to, n);
  to[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Enter sends an input box's line to its room, unless the box is empty.
void OnEnter(HWND hwnd, Box& box) {
  long long micros = -1;
  // A typed Enter was posted; the program's own Enter is sent.
  if (!InSendMessage() && !box.enters.empty()) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    micros = (Ticks() - box.enters.front()) * 1000000 / frequency.QuadPart;
    box.enters.pop_front();
  }
  box.lead = 0;
  if (box.text.empty()) return;
  const std::string line = std::move(box.text);
  SetText(hwnd, box, "");
  Received(hwnd, line, micros);
}

// One character at the caret, of one byte or two.
void Insert(HWND hwnd, Box& box, const std::string& character) {
  box.text.insert(box.caret, character);
  box.caret += character.size();
  Changed(hwnd, box);
}

// A double-byte character comes in two WM_CHARs, its lead byte first (as
// Windows splits one for an ANSI window), and goes in whole.
void OnChar(HWND hwnd, Box& box, unsigned ch) {
  if (!box.input) return;
  if (ch == vulser::ascii::kEnterChar) {
    OnEnter(hwnd, box);
    return;
  }
  if (box.lead != 0) {
    const char character[] = {static_cast<char>(std::exchange(box.lead, 0)), static_cast<char>(ch)};
    // A control character is no trail byte: the lead byte goes.
    if (ch >= 32 && ch <= 255) {
      Insert(hwnd, box, std::string(character, 2));
      return;
    }
  }
  if (ch == 8) {
    if (box.caret == 0) return;
    const std::size_t from = PreviousChar(box.text, box.caret);
    box.text.erase(from, box.caret - from);
    box.caret = from;
    Changed(hwnd, box);
  } else if (ch >= 0x80 && ch <= 0xFF && IsLead(static_cast<char>(ch))) {
    box.lead = static_cast<unsigned char>(ch);
  } else if (ch >= 32 && ch <= 255) {
    Insert(hwnd, box, std::string(1, static_cast<char>(ch)));
  }
}

// WM_IME_CHAR: a character as an input method commits it, whole: a
// double-byte one with its lead byte in the high byte.
void OnImeChar(HWND hwnd, Box& box, unsigned ch) {
  if (!box.input) return;
  const auto lead = static_cast<char>((ch >> 8) & 0xFF), trail = static_cast<char>(ch & 0xFF);
  if (lead == 0) {
    OnChar(hwnd, box, ch & 0xFF);
  } else if (trail != 0) {
    box.lead = 0;
    Insert(hwnd, box, std::string{lead, trail});
  }
}

// WM_CHAR or WM_IME_CHAR, from Type or from elsewhere: one fewer of Type's
// is queued.
void OnTypedChar(HWND hwnd, Box& box, UINT message, unsigned ch) {
  message == WM_IME_CHAR ? OnImeChar(hwnd, box, ch) : OnChar(hwnd, box, ch);
  if (box.pending > 0) --box.pending, --g_client.pending;
}

// The keys that move an input box's caret, and Delete; false for others.
bool OnKey(HWND hwnd, Box& box, WPARAM key) {
  switch (key) {
    case VK_LEFT: box.caret = PreviousChar(box.text, box.caret); break;
    case VK_RIGHT: box.caret = box.caret < box.text.size() ? NextChar(box.text, box.caret) : box.caret; break;
    case VK_HOME: box.caret = 0; break;
    case VK_END: box.caret = box.text.size(); break;
    case VK_DELETE:
      if (box.caret < box.text.size()) box.text.erase(box.caret, NextChar(box.text, box.caret) - box.caret);
      break;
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
  for (int left = 0; box.caret < box.text.size(); box.caret = NextChar(box.text, box.caret)) {
    const int right = dc.Width(box.text, NextChar(box.text, box.caret));
    if (x < (left + right) / 2) break;
    left = right;
  }
  Changed(hwnd, box);
}

void OnSetFocus(HWND hwnd, Box& box) {
  CreateCaret(hwnd, nullptr, 1, BoxDc(hwnd).Height());
  PlaceCaret(hwnd, box);
  ShowCaret(hwnd);
}

// Characters still queued for the box are dropped with it.
void OnDestroyed(HWND hwnd, Box* box) {
  g_client.pending -= box->pending;
  win32::UnbindObject(hwnd);
  delete box;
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
  win32::FillWith(dc, rc, back);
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

}  // namespace

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Box* box = BoxOf(hwnd);
  if (box == nullptr) {
    // Only a caller that kept the procedure past the box's end gets here:
    // a box of the real client would read its freed data now.
    if (message == WM_CHAR) KeyAfterEnd(static_cast<char>(wParam));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_SETTEXT:
      SetText(hwnd, *box, lParam ? reinterpret_cast<const char*>(lParam) : "");
      return TRUE;
    case WM_GETTEXTLENGTH:
      // In characters, as a rich edit box counts: fewer than the bytes in a
      // double-byte code page.
      return static_cast<LRESULT>(Characters(box->text)) + box->overReport;
    case WM_GETTEXT:
      return CopyText(*box, wParam, lParam);
    case WM_CHAR:
      OnTypedChar(hwnd, *box, message, static_cast<unsigned>(wParam) & 0xFF);
      return 0;
    case WM_IME_CHAR:
      OnTypedChar(hwnd, *box, message, static_cast<unsigned>(wParam) & 0xFFFF);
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
      OnSetFocus(hwnd, *box);
      return 0;
    case WM_KILLFOCUS:
      if (!box->input) break;
      DestroyCaret();
      return 0;
    case WM_PAINT:
      box->input ? PaintInput(hwnd, *box) : PaintDisplay(hwnd, *box);
      return 0;
    case WM_NCDESTROY:
      OnDestroyed(hwnd, box);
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

void MakeBox(HWND hwnd, bool input) {
  auto* box = new Box;
  box->input = input;
  win32::BindObject(hwnd, box);
}

bool IsDisplay(HWND hwnd) {
  const Box* box = BoxOf(hwnd);
  return box != nullptr && !box->input;
}

bool IsInputBox(HWND hwnd) {
  const Box* box = BoxOf(hwnd);
  return box != nullptr && box->input;
}

void ShowLine(HWND display, const std::string& line) {
  Box& shown = *BoxOf(display);
  shown.text += line + "\n";
  Changed(display, shown);
}

void Type(HWND inputBox, const std::string& bytes) {
  Box& box = *BoxOf(inputBox);
  for (std::size_t i = 0; i < bytes.size(); i = NextChar(bytes, i)) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A double-byte character as an input method commits it: whole.
    const bool whole = NextChar(bytes, i) == i + 2;
    const WPARAM ch = whole ? WPARAM{c} << 8 | static_cast<unsigned char>(bytes[i + 1]) : c;
    if (!PostMessageA(inputBox, whole ? WM_IME_CHAR : WM_CHAR, ch, 1)) continue;
    ++box.pending, ++g_client.pending;
    if (c == vulser::ascii::kEnterChar) box.enters.push_back(Ticks());
  }
}

void SetOverReport(HWND inputBox, int extra) { BoxOf(inputBox)->overReport = extra; }

}  // namespace vulser::standin
