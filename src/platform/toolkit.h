// What the toolbar needs of a user-interface toolkit: one form built from a
// layout table, its controls by name, timers, a pop-up menu, the screen, a
// random source and two modal boxes. Positions are in twips.
#pragma once

#include "fade/colour.h"
#include "fade/drawing_surface.h"
#include "platform/window_system.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vulser::platform {

enum class MouseButton { Left, Right, Middle };
enum class Pointer { Default, UpArrow };

class Label {
 public:
  virtual ~Label() = default;
  virtual void SetBackColour(Colour colour) = 0;
  virtual Colour BackColour() const = 0;
  virtual void SetBorder(bool singleLine) = 0;
  virtual bool Border() const = 0;

  std::function<void(MouseButton)> OnPress;
  std::function<void(MouseButton)> OnRelease;
  std::function<void()> OnClick;
};

class ScrollBar {
 public:
  virtual ~ScrollBar() = default;
  virtual int Value() const = 0;
  // Refuses (returns false, changes nothing) a value outside 0..255. A new
  // value fires OnChange; the value it already has fires nothing.
  virtual bool SetValue(int value) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;

  std::function<void()> OnChange;
};

class TextBox {
 public:
  virtual ~TextBox() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;

  // Sees each typed character first; returning true swallows it.
  std::function<bool(std::uint32_t ch)> OnKey;
};

// Ticks every interval while enabled. A tick never runs inside its own:
// while OnTick runs (and serves events, as a pause does) the timer does not
// tick again; it goes on ticking once OnTick is done.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;

  std::function<void()> OnTick;
};

// A pop-up menu of items with check marks.
class PopupMenu {
 public:
  virtual ~PopupMenu() = default;
  virtual void SetChecked(const std::string& item, bool checked) = 0;
  virtual bool Checked(const std::string& item) const = 0;
  // Opens at the mouse pointer; a chosen item comes back through OnClick.
  virtual void Popup() = 0;

  std::function<void(const std::string& item)> OnClick;
};

enum class ControlKind { Picture, Label, ScrollBar, TextBox, Line, Timer };

struct ControlLayout {
  std::string name;
  ControlKind kind;
  std::string parent{};  // empty: the form itself
  int left = 0, top = 0, width = 0, height = 0;  // a line runs from (left, top) to (width, height)
  std::string caption{};
  Colour foreColour = 0xFFFFFF;
  Colour backColour = 0;
  bool transparent = false;
  bool visible = true;
  bool border = false;     // single-line border
  int maxLength = 0;       // text box
  int intervalMs = 0;      // timer
};

struct FormLayout {
  std::string caption;
  Colour backColour = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<ControlLayout> controls;
  std::vector<std::pair<std::string, std::string>> menu;  // pop-up menu items: name, caption
};

class Form {
 public:
  virtual ~Form() = default;
  virtual Label& LabelNamed(const std::string& name) = 0;
  virtual ScrollBar& ScrollBarNamed(const std::string& name) = 0;
  virtual TextBox& TextBoxNamed(const std::string& name) = 0;
  virtual Timer& TimerNamed(const std::string& name) = 0;
  virtual DrawingSurface& SurfaceNamed(const std::string& name) = 0;
  virtual PopupMenu& Menu() = 0;
  virtual void SetPointer(const std::string& control, Pointer pointer) = 0;

  virtual void Show() = 0;
  // Joins the topmost band; position and size stay.
  virtual void SetTopmost() = 0;
  virtual void Minimise() = 0;
  // The window follows the mouse until the button is let go, as if its
  // title bar had been pressed.
  virtual void BeginMove() = 0;
  // Ends the program at once: no further handler runs.
  virtual void End() = 0;

  // Someone asked the window to close (Alt+F4, the task list's "End task").
  std::function<void()> OnCloseRequest;
};

// The screen under the pointer, read as the platform reads it.
class Screen {
 public:
  static constexpr std::uint32_t kInvalidColour = 0xFFFFFFFF;
  virtual ~Screen() = default;
  virtual bool GetCursorPos(int& x, int& y) = 0;
  virtual std::uintptr_t GetDC(Hwnd window) = 0;  // 0 when refused
  virtual std::uint32_t GetPixel(std::uintptr_t dc, int x, int y) = 0;
  virtual void ReleaseDC(Hwnd window, std::uintptr_t dc) = 0;
};

// Numbers in [0, 1), never seeded.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual double Next() = 0;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal prompt; Cancel gives the empty text.
  virtual std::string InputBox(const std::string& prompt, const std::string& title) = 0;
  // A modal message with an OK button, no icon, the program's name as title.
  virtual void ShowMessage(const std::string& text) = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  virtual std::unique_ptr<Form> CreateForm(const FormLayout& layout) = 0;
};

}  // namespace vulser::platform
