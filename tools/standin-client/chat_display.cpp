#include "chat_display.h"

#include "boxes.h"
#include "fade/preview.h"
#include "text/utf8.h"
#include "win32/text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vulser::standin {

namespace {

using win32::Win32Surface;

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

}  // namespace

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

}  // namespace vulser::standin
