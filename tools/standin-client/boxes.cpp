#include "boxes.h"

#include "chat_display.h"
#include "client_state.h"
#include "documents.h"
#include "platform/win32/win32_surface.h"
#include "platform/win32/window_binding.h"

#include <windowsx.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace vulser::standin {

namespace {

using win32::Win32Surface;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A rich-text box: a display (the first in a document) or an input box.
struct Box {
  std::string text;
  bool input = false;
  int overReport = 0;
  long pending = 0;  // posted characters not yet handled
  std::deque<LONGLONG> enters;  // when each posted Enter not yet handled was posted
  // An input box's caret (a byte offset in the text), and how far its text
  // is scrolled left to keep the caret in view, in pixels.
  std::size_t caret = 0;
  int scroll = 0;
  // A display's drawing, and an input box's scroll and caret, worked out
  // again at the next paint after a change.
  std::unique_ptr<Win32Surface> surface;
  bool stale = true;
};

Box* BoxOf(HWND hwnd) { return win32::BoundObject<Box>(hwnd); }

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

// WM_GETTEXT: as much of the text as the buffer takes, and its end.
LRESULT CopyText(const Box& box, WPARAM size, LPARAM buffer) {
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(box.text.size(), size - 1);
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
  if (box.text.empty()) return;
  const std::string line = std::move(box.text);
  SetText(hwnd, box, "");
  Received(hwnd, line, micros);
}

void OnChar(HWND hwnd, Box& box, unsigned ch) {
  if (!box.input) return;
  if (ch == 13) {
    OnEnter(hwnd, box);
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

// WM_CHAR, from Type or from elsewhere: one fewer of Type's is queued.
void OnTypedChar(HWND hwnd, Box& box, unsigned ch) {
  OnChar(hwnd, box, ch);
  if (box.pending > 0) --box.pending, --g_client.pending;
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
  Box* box = win32::Bound<Box>(hwnd, message, lParam);
  if (box == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      SetText(hwnd, *box, lParam ? reinterpret_cast<const char*>(lParam) : "");
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(box->text.size()) + box->overReport;
    case WM_GETTEXT:
      return CopyText(*box, wParam, lParam);
    case WM_CHAR:
      OnTypedChar(hwnd, *box, static_cast<unsigned>(wParam) & 0xFF);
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

void* NewBox(bool input) {
  auto* box = new Box;
  box->input = input;
  return box;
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
  for (unsigned char c : bytes) {
    if (!PostMessageA(inputBox, WM_CHAR, c, 1)) continue;
    ++box.pending, ++g_client.pending;
    if (c == 13) box.enters.push_back(Ticks());
  }
}

void SetOverReport(HWND inputBox, int extra) { BoxOf(inputBox)->overReport = extra; }

}  // namespace vulser::standin
