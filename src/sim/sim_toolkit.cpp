#include "sim/sim_toolkit.h"

#include "text/utf8.h"

#include <stdexcept>

namespace vulser::sim {

using platform::ControlKind;

// ------------------------------------------------------------ controls

SimLabel::SimLabel(SimForm& form, const platform::ControlLayout& layout)
    : form_(form), back_(layout.backColour), border_(layout.border) {}

void SimLabel::UserPress(platform::MouseButton button) {
  SimLabel* captor = form_.Capture();
  (captor != nullptr ? *captor : *this).Pressed(button);
}

void SimLabel::UserRelease() {
  if (SimLabel* captor = form_.Capture(); captor != nullptr) captor->Released();
}

void SimLabel::UserClick() {
  // The pointer is over this label: a captor elsewhere sees the release off
  // itself, which is no click.
  const SimLabel* captor = form_.Capture();
  UserPress(platform::MouseButton::Left);
  UserRelease();
  if ((captor == nullptr || captor == this) && !form_.Ended() && OnClick) OnClick();
}

void SimLabel::Pressed(platform::MouseButton button) {
  if (form_.Ended()) return;
  form_.SetCapture(this);
  pressed_ = button;
  if (OnPress) OnPress(button);
}

void SimLabel::Released() {
  form_.SetCapture(nullptr);
  if (!form_.Ended() && OnRelease) OnRelease(pressed_);
}

bool SimScrollBar::SetValue(int value) {
  if (value < 0 || value > 255) return false;
  if (value == value_) return true;
  value_ = value;
  if (!form_.Ended() && OnChange) OnChange();
  return true;
}

bool SimScrollBar::UserScroll(int value) { return !form_.Ended() && SetValue(value); }

void SimTextBox::UserType(char32_t ch) {
  if (form_.Ended()) return;
  if (OnKey && OnKey(static_cast<std::uint32_t>(ch))) return;
  if (ch == 8) {
    if (!text_.empty()) {
      std::size_t last = text_.size() - 1;
      while (last > 0 && utf8::IsContinuation(static_cast<unsigned char>(text_[last]))) --last;
      text_.erase(last);
    }
  } else if (ch >= 32 && utf8::Length(text_) < static_cast<std::size_t>(maxLength_)) {
    utf8::Append(ch, text_);
  }
}

SimTimer::SimTimer(SimDesktop& desktop, const SimProgram& program, const platform::ControlLayout& layout)
    : desktop_(desktop), id_(desktop.clock.AddTimer(
                             [this] {
                               if (OnTick) OnTick();
                             },
                             &program)),
      interval_(layout.intervalMs / 1000.0) {}

SimTimer::~SimTimer() { desktop_.clock.RemoveTimer(id_); }

void SimTimer::SetEnabled(bool enabled) { desktop_.clock.SetTimer(id_, enabled, interval_); }

bool SimTimer::Enabled() const { return desktop_.clock.TimerEnabled(id_); }

namespace {
int GlyphWidth(std::string_view ch, bool bold) {
  static constexpr std::string_view kNarrow = "iljtf.,'!| ";
  static constexpr std::string_view kWide = "mwMW";
  int width = 6;
  if (ch.size() == 1 && kNarrow.find(ch[0]) != std::string_view::npos) width = 3;
  if (ch.size() == 1 && kWide.find(ch[0]) != std::string_view::npos) width = 9;
  return width + (bold ? 1 : 0);
}
}  // namespace

void SimSurface::DrawTextAt(int x, int y, std::string_view text) {
  glyphs_.push_back({std::string(text), x, y, colour_, font_, points_, bold_, italic_, underline_, strike_});
}

int SimSurface::TextWidth(std::string_view text) {
  int width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = utf8::CharBytes(text, pos);
    width += GlyphWidth(text.substr(pos, n), bold_);
    pos += n;
  }
  return width;
}

bool SimMenu::Checked(const std::string& item) const {
  const auto it = checked_.find(item);
  return it != checked_.end() && it->second;
}

void SimMenu::UserChoose(const std::string& item) {
  if (!open_) return;
  open_ = false;
  if (!form_.Ended() && OnClick) OnClick(item);
}

// ------------------------------------------------------------ form

SimForm::SimForm(SimDesktop& desktop, const SimProgram& program, const platform::FormLayout& layout)
    : layout_(layout) {
  for (const auto& c : layout.controls) {
    switch (c.kind) {
      case ControlKind::Label: labels_[c.name] = std::make_unique<SimLabel>(*this, c); break;
      case ControlKind::ScrollBar: scrollBars_[c.name] = std::make_unique<SimScrollBar>(*this, c); break;
      case ControlKind::TextBox: textBoxes_[c.name] = std::make_unique<SimTextBox>(*this, c); break;
      case ControlKind::Timer: timers_[c.name] = std::make_unique<SimTimer>(desktop, program, c); break;
      case ControlKind::Picture: surfaces_[c.name] = std::make_unique<SimSurface>(); break;
      case ControlKind::Line: break;
    }
  }
}

template <typename T>
T& SimForm::Find(std::map<std::string, std::unique_ptr<T>>& controls, const std::string& name) {
  const auto it = controls.find(name);
  if (it == controls.end()) throw std::logic_error("no control " + name + " of that kind");
  return *it->second;
}

bool SimForm::Has(const std::string& name) const {
  for (const auto& c : layout_.controls) {
    if (c.name == name) return true;
  }
  return false;
}

platform::Pointer SimForm::PointerOf(const std::string& control) const {
  const auto it = pointers_.find(control);
  return it == pointers_.end() ? platform::Pointer::Default : it->second;
}

void SimForm::BeginMove() {
  // The move takes the mouse from the label pressed, as on the platform.
  capture_ = nullptr;
  ++moves_;
}

void SimForm::End() {
  ended_ = true;
  shown_ = false;
  for (auto& [name, timer] : timers_) timer->SetEnabled(false);
}

// ------------------------------------------------------------ toolkit, screen, random, dialogs

SimToolkit::SimToolkit(SimDesktop& desktop, SimProgram& program) : desktop_(desktop), program_(program) {
  program_.toolkit = this;
}
SimToolkit::~SimToolkit() {
  if (program_.toolkit == this) program_.toolkit = nullptr;
}

std::unique_ptr<platform::Form> SimToolkit::CreateForm(const platform::FormLayout& layout) {
  auto form = std::make_unique<SimForm>(desktop_, program_, layout);
  lastForm_ = form.get();
  return form;
}

bool SimToolkit::GetCursorPos(int& x, int& y) {
  x = pointerX_, y = pointerY_;
  return true;
}

std::uintptr_t SimToolkit::GetDC(platform::Hwnd window) {
  // The screen's pixels through any window's DC; none without a window. The
  // window may be a real one when the chat side of a scenario is real.
  if (window == 0) return 0;
  ++openDCs_;
  return window + 1;
}

std::uint32_t SimToolkit::GetPixel(std::uintptr_t, int x, int y) {
  const auto it = pixels_.find({x, y});
  if (it == pixels_.end()) return 0;
  return it->second ? *it->second : Screen::kInvalidColour;
}

void SimToolkit::ReleaseDC(platform::Hwnd, std::uintptr_t) { --openDCs_; }

void SimToolkit::SetPixel(int x, int y, std::optional<Colour> colour) { pixels_[{x, y}] = colour; }

double SimToolkit::Next() {
  if (!forced_.empty()) {
    const double value = forced_.front();
    forced_.pop_front();
    return value;
  }
  return unseeded_.Next();
}

std::string SimToolkit::InputBox(const std::string& prompt, const std::string& title) {
  prompts_.push_back(title + ": " + prompt);
  if (answers_.empty()) return "";  // as if cancelled
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void SimToolkit::ShowMessage(const std::string& text) {
  messages_.push_back(text);
  if (whileMessageShown) whileMessageShown();
}

}  // namespace vulser::sim
