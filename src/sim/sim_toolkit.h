// The toolkit, screen, random source and dialogs of the in-memory desktop.
// Controls keep their state in memory and offer "User..." calls that act as
// the user would; everything drawn or shown is recorded for tests.
#pragma once

#include "sim/sim_desktop.h"
#include "platform/toolkit.h"
#include "platform/unseeded_random.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vulser::sim {

class SimForm;

class SimLabel final : public platform::Label {
 public:
  SimLabel(SimForm& form, const platform::ControlLayout& layout);
  void SetBackColour(Colour colour) override { back_ = colour; }
  Colour BackColour() const override { return back_; }
  void SetBorder(bool on) override { border_ = on; }
  bool Border() const override { return border_; }

  // As on the platform, a pressed label holds the mouse capture until the
  // release: while it does, every press and the release go to it, whichever
  // label the pointer is over. A release with no label pressed goes nowhere.
  void UserPress(platform::MouseButton button);
  void UserRelease();
  // A left press and release over this label, then its click (unless another
  // label held the capture and took both).
  void UserClick();

 private:
  void Pressed(platform::MouseButton button);
  void Released();

  SimForm& form_;
  Colour back_;
  bool border_;
  platform::MouseButton pressed_ = platform::MouseButton::Left;
};

class SimScrollBar final : public platform::ScrollBar {
 public:
  SimScrollBar(SimForm& form, const platform::ControlLayout& layout) : form_(form), visible_(layout.visible) {}
  int Value() const override { return value_; }
  bool SetValue(int value) override;
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  // A change the user commits (a click, a key, the end of a drag).
  bool UserScroll(int value);

 private:
  SimForm& form_;
  int value_ = 0;
  bool visible_;
};

class SimTextBox final : public platform::TextBox {
 public:
  SimTextBox(SimForm& form, const platform::ControlLayout& layout) : form_(form), maxLength_(layout.maxLength) {}
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }
  // One typed character: the key handler first, then the box (which takes
  // no more than its maximum length).
  void UserType(char32_t ch);

 private:
  SimForm& form_;
  std::string text_;
  int maxLength_;
};

class SimTimer final : public platform::Timer {
 public:
  // It runs only while its program does.
  SimTimer(SimDesktop& desktop, const SimProgram& program, const platform::ControlLayout& layout);
  ~SimTimer() override;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override;

 private:
  SimDesktop& desktop_;
  int id_;
  double interval_;
};

// Records every character drawn. Widths come from a fixed table: 3 pixels
// for narrow letters ("i", "l", "j", "t", "f", ".", ",", "'", "!", "|",
// blank), 9 for "m", "w", "M", "W", 6 for everything else, 1 more in bold.
class SimSurface final : public DrawingSurface {
 public:
  struct Glyph {
    std::string text;
    int x, y;
    Colour colour;
    std::string font;
    double points;
    bool bold, italic, underline, strikethrough;
  };
  void SetFontName(const std::string& name) override { font_ = name; }
  void SetFontSize(double points) override { points_ = points; }
  void SetBold(bool on) override { bold_ = on; }
  void SetItalic(bool on) override { italic_ = on; }
  void SetUnderline(bool on) override { underline_ = on; }
  void SetStrikethrough(bool on) override { strike_ = on; }
  void SetTextColour(Colour colour) override { colour_ = colour; }
  void Clear() override {
    glyphs_.clear();
    ++clears_;
  }
  void DrawTextAt(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;

  const std::vector<Glyph>& Glyphs() const { return glyphs_; }
  int Clears() const { return clears_; }

 private:
  std::vector<Glyph> glyphs_;
  std::string font_ = "Arial";
  double points_ = 8.25;
  bool bold_ = false, italic_ = false, underline_ = false, strike_ = false;
  Colour colour_ = 0;
  int clears_ = 0;
};

class SimMenu final : public platform::PopupMenu {
 public:
  explicit SimMenu(SimForm& form) : form_(form) {}
  void SetChecked(const std::string& item, bool checked) override { checked_[item] = checked; }
  bool Checked(const std::string& item) const override;
  // Opens the menu; it stays open until the user chooses from it.
  void Popup() override { open_ = true; }
  bool Open() const { return open_; }
  // The user chooses an item of the open menu, which closes.
  void UserChoose(const std::string& item);

 private:
  SimForm& form_;
  std::map<std::string, bool> checked_;
  bool open_ = false;
};

class SimForm final : public platform::Form {
 public:
  SimForm(SimDesktop& desktop, const SimProgram& program, const platform::FormLayout& layout);

  SimLabel& LabelNamed(const std::string& name) override { return Find(labels_, name); }
  SimScrollBar& ScrollBarNamed(const std::string& name) override { return Find(scrollBars_, name); }
  SimTextBox& TextBoxNamed(const std::string& name) override { return Find(textBoxes_, name); }
  SimTimer& TimerNamed(const std::string& name) override { return Find(timers_, name); }
  SimSurface& SurfaceNamed(const std::string& name) override { return Find(surfaces_, name); }
  SimMenu& Menu() override { return menu_; }
  void SetPointer(const std::string& control, platform::Pointer pointer) override { pointers_[control] = pointer; }
  platform::Pointer PointerOf(const std::string& control) const;

  void Show() override { shown_ = true; }
  void SetTopmost() override { topmost_ = true; }
  void Minimise() override { minimised_ = true; }
  void BeginMove() override;
  void End() override;

  bool Has(const std::string& name) const;
  const platform::FormLayout& Layout() const { return layout_; }
  bool Shown() const { return shown_; }
  bool Topmost() const { return topmost_; }
  bool Minimised() const { return minimised_; }
  bool Ended() const { return ended_; }
  int Moves() const { return moves_; }
  // The label that holds the mouse capture, if any.
  SimLabel* Capture() const { return capture_; }
  void SetCapture(SimLabel* label) { capture_ = label; }

 private:
  template <typename T>
  static T& Find(std::map<std::string, std::unique_ptr<T>>& controls, const std::string& name);

  platform::FormLayout layout_;
  std::map<std::string, std::unique_ptr<SimLabel>> labels_;
  std::map<std::string, std::unique_ptr<SimScrollBar>> scrollBars_;
  std::map<std::string, std::unique_ptr<SimTextBox>> textBoxes_;
  std::map<std::string, std::unique_ptr<SimTimer>> timers_;
  std::map<std::string, std::unique_ptr<SimSurface>> surfaces_;
  SimMenu menu_{*this};
  std::map<std::string, platform::Pointer> pointers_;
  bool shown_ = false, topmost_ = false, minimised_ = false, ended_ = false;
  int moves_ = 0;
  SimLabel* capture_ = nullptr;
};

class SimToolkit final : public platform::Toolkit,
                         public platform::Screen,
                         public platform::RandomSource,
                         public platform::Dialogs {
 public:
  // The toolkit of one program of ours.
  SimToolkit(SimDesktop& desktop, SimProgram& program);
  ~SimToolkit() override;

  std::unique_ptr<platform::Form> CreateForm(const platform::FormLayout& layout) override;
  SimForm* LastForm() const { return lastForm_; }

  // Screen: a pointer and pixels; every pixel not set is black.
  bool GetCursorPos(int& x, int& y) override;
  std::uintptr_t GetDC(platform::Hwnd window) override;
  std::uint32_t GetPixel(std::uintptr_t dc, int x, int y) override;
  void ReleaseDC(platform::Hwnd window, std::uintptr_t dc) override;
  void SetPointerPos(int x, int y) { pointerX_ = x, pointerY_ = y; }
  void SetPixel(int x, int y, std::optional<Colour> colour);  // nullopt: cannot be read
  int OpenDCs() const { return openDCs_; }  // taken by GetDC, not yet released

  // The same sequence at every start, as an unseeded generator gives; values
  // given to Force come first.
  double Next() override;
  void Force(double value) { forced_.push_back(value); }

  std::string InputBox(const std::string& prompt, const std::string& title) override;
  // Our own message box, or, while our handlers run for a report, the one
  // the client shows for us in its turn (SimProgram::toolkit).
  void ShowMessage(const std::string& text) override;
  // Runs while a message box is shown, as the user reads it.
  std::function<void()> whileMessageShown;
  void Answer(std::string text) { answers_.push_back(std::move(text)); }
  // Each name prompt shown, "TITLE: PROMPT".
  const std::vector<std::string>& Prompts() const { return prompts_; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  SimDesktop& desktop_;
  SimProgram& program_;
  SimForm* lastForm_ = nullptr;
  int pointerX_ = 0, pointerY_ = 0;
  std::map<std::pair<int, int>, std::optional<Colour>> pixels_;
  int openDCs_ = 0;
  std::deque<double> forced_;
  platform::UnseededRandom unseeded_;
  std::deque<std::string> answers_;
  std::vector<std::string> prompts_, messages_;
};

}  // namespace vulser::sim
