// The real program in its own process, looked at and driven from outside as
// a helper tool would: window messages to its controls, screen pixels. It
// keeps its settings under our tests' own key (win32::kTestRoot). Windows
// builds only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vulser::real {

// The system's window classes of a message box and a pop-up menu.
inline constexpr wchar_t kMessageBoxClass[] = L"#32770";
inline constexpr wchar_t kMenuClass[] = L"#32768";

// The screen's pixel there, or CLR_INVALID where the screen has none.
std::uint32_t ScreenPixel(int x, int y);

// A control of a toolbar's form (HWND) by its name in the layout table, or 0.
void* ControlOf(void* form, const std::string& name);

class RealApp {
 public:
  explicit RealApp(std::wstring path) : path_(std::move(path)) {}
  ~RealApp();

  // Starts it and waits until its toolbar shows; returns the seconds that took.
  double Start();
  bool Ended();
  void* Form() const { return form_; }  // HWND
  void* Process() const { return process_; }  // HANDLE
  // A control by its name in the layout table, or 0.
  void* Control(const std::string& name);

  // Sends a message to one of its windows from a thread of its own and
  // waits until it has been handled (Settle).
  void Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  // Waits until what it was sent has been handled, answering its name
  // prompts from `answers` (none left: Cancel) and noting and closing its
  // message boxes. Returns early while a pop-up menu is open: the next step
  // chooses from it. Throws if the program takes longer than a busy machine
  // would.
  void Settle();
  // Answers a prompt or closes a message box if one is shown; true if so.
  bool AnswerDialogs();
  std::deque<std::string> answers;
  std::vector<std::string> messages;
  // How long a message box stays open before it is closed.
  unsigned long messageWaitMs = 0;

  // A window of this process of the given class that is shown, or 0.
  void* Shown(const wchar_t* className);
  // The window of its toolbar's thread that holds the mouse capture, or 0.
  void* Capture();

  // Shows a small window of one colour around x, y above all others, for
  // the program to pick from the screen, until this ends; returns once the
  // screen shows it. False where the screen has no pixel x, y.
  bool ShowColour(int x, int y, std::uint32_t colour);

 private:
  std::wstring path_;
  void* process_ = nullptr;  // HANDLE
  void* sending_ = nullptr;  // HANDLE of the thread whose message is being handled
  unsigned long id_ = 0;
  void* form_ = nullptr;
  std::map<std::string, void*> controls_;
  void* reading_ = nullptr;  // HWND of the message box being read, since:
  unsigned long readSince_ = 0;
  std::vector<void*> patches_;  // HWNDs of ShowColour
};

}  // namespace vulser::real
