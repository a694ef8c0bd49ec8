// Our program on the in-memory desktop: one process beside the chat client,
// with its controller window, its side of the hooks (enter/
// controller.h), and what the client sent it, taken one step at a
// time. The desktop decides when it steps: by default at once; a test may
// hold it back, stop it, kill it, or start another program of ours.
//
// Our handlers for a report run, as on Windows, once the program has
// claimed the report and answered; what they send the client then (writes,
// keys, a message box, and at last the end of the report) goes one send
// per step, so that anything may happen between two of them.
#pragma once

#include "enter/controller.h"
#include "enter/engine.h"
#include "platform/message_hook.h"
#include "platform/window_system.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vulser::sim {

class SimDesktop;
class SimToolkit;
using platform::Hwnd;

// The class of our program's controller window on this desktop, where
// only strangers look windows up by class (Windows': wincommon/wire.h).
inline constexpr char kControllerClass[] = "tovrek-vulser.controller";

class SimProgram final : public platform::WindowSystem, private enter::HookChannel {
 public:
  SimProgram(SimDesktop& desktop, std::uint32_t process);
  ~SimProgram() override;
  SimProgram(const SimProgram&) = delete;
  SimProgram& operator=(const SimProgram&) = delete;

  std::uint32_t Process() const { return process_; }
  // 0 once it is gone.
  Hwnd ControllerWindow() const { return controllerWindow_; }

  // --- the window system as this program sees it: the desktop's, except
  // that a key our handlers type into the client while they run for a
  // report waits for its step.
  Hwnd FindWindowA(const char* className) override;
  Hwnd FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) override;
  Hwnd GetWindow(Hwnd window, unsigned command) override;
  int GetClassNameA(Hwnd window, char* buffer, int size) override;
  std::intptr_t SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  std::string ToAnsi(std::string_view utf8) override;
  std::string FromAnsi(std::string_view ansi) override;

  // --- its hooks: what our handlers write or show while they run for a
  // report goes with its token, each in its step ---
  enter::HookController& Hooks() { return controller_; }
  // Its toolkit (the newest made for it), where its message boxes are read,
  // those the client shows for it too.
  SimToolkit* toolkit = nullptr;

  // --- the process ---
  enum class State { kRunning, kStopped, kEnded };
  State state() const { return state_; }
  bool Running() const { return state_ == State::kRunning; }
  bool Ended() const { return state_ == State::kEnded; }
  void Stop();
  void Continue();
  // Killed: its windows go, and nothing of it runs again.
  void End();
  // Its controller window destroyed while the process lives on, as a
  // program that is leaving does first.
  void CloseControllerWindow();
  // Whether Windows takes it for hung: it has taken no message for
  // kHungAfterMicros.
  bool Hung() const;
  static constexpr std::int64_t kHungAfterMicros = 5'000'000;

  // --- what the client sends it ---
  // The client's side of a message it sent: whether it still waits for the
  // answer, and the answer once given.
  struct Reply {
    bool waiting = true;
    bool answered = false;
    enter::Answer answer = enter::Answer::kLate;
  };
  // A report of an Enter in the box; the question whether it asks for this
  // watch (box, number), with the keys of the watch. One that the client
  // stops waiting for before the program takes it is withdrawn, as the
  // window system withdraws a sent message whose sender gave up.
  std::shared_ptr<Reply> ReceiveReport(Hwnd box, std::uint64_t token);
  std::shared_ptr<Reply> ReceiveConfirm(Hwnd box, std::uint32_t number, const enter::Keys& keys);
  // Posted to its controller window: a line was faded in the box whose
  // notice key this is; the client froze it, and this token thaws it.
  void PostFaded(std::uint64_t notice);
  void PostFrozen(std::uint64_t token);
  // What was posted to it, taken when its loop runs.
  void TakePosted();
  // One step of its thread: a message sent to it taken (a report in two:
  // the claim, then the answer and our handlers' run), or else the next
  // send of our handlers. Returns whether it did anything; it does nothing
  // while stopped or ended, nor while its own send is under way, except
  // take what is sent to it.
  bool Step();
  bool CanStep() const;
  // Whether our handlers run for a report the client no longer waits on,
  // or a message sent to it waits.
  bool Busy() const { return !inbox_.empty() || !running_.empty(); }

  // --- faults of its channel to the client: counts of the next ones ---
  // A claim that gets no answer in time: the report is answered "refused".
  int lostClaims = 0;
  // A word of what it wants that the client answers too late: our program
  // hears no answer, and the word reaches the client after the next one.
  int lateTells = 0;
  // Claims the client granted for reports it no longer waited on: there
  // must be none.
  int lateClaimsGranted = 0;
  // Tokens it sent back to the client when it was frozen, and how many the
  // client knew.
  int thaws = 0, thawsHeard = 0;
  // Each word it gave the client of what it wants of a box, and whether
  // the client took it.
  std::function<void(Hwnd box, std::uint64_t serial, const enter::BoxState& state, bool taken)> onTell;

 private:
  struct Incoming {
    bool confirm = false;  // else a report
    Hwnd box = 0;
    std::uint64_t token = 0;
    bool claimed = false;
    std::uint32_t number = 0;  // of a confirm
    enter::Keys keys{};
    std::shared_ptr<Reply> reply;
  };
  // Our handlers' run for a report: what they send the client, in order.
  struct Run {
    Hwnd box = 0;
    std::uint64_t token = 0;
    std::deque<std::function<void(Run&)>> sends;
    bool sending = false;  // its thread waits on one of them
    bool refused = false;  // a write was refused: its keys go nowhere
    Hwnd lastWrite = 0;    // the window of its last send, if a write
  };

  // The channel of its hooks to the client.
  bool Renew() override;
  bool Watch(Hwnd box, std::uint32_t number) override;
  void Unwatch(Hwnd box, std::uint32_t number) override;
  bool StillWatched(Hwnd box) override;
  bool IsWindow(Hwnd window) override;
  bool DrawNumber(std::uint32_t& number) override;
  bool Tell(Hwnd box, const enter::Secret& secret, std::uint64_t serial, const enter::BoxState& state) override;
  std::optional<bool> Write(Hwnd box, std::uint64_t token, Hwnd window, const char* ansi) override;
  std::optional<bool> ShowMessage(Hwnd box, std::uint64_t token, const std::string& text,
                                  const std::string& title) override;
  void DeliverTell(Hwnd box, const enter::Secret& secret, std::uint64_t serial, const enter::BoxState& state);

  bool Take(Incoming& message);
  void Answer(const Incoming& message, enter::Answer answer);

  bool SendNext();
  // While our handlers run for a report: a send for its turn.
  void Queue(std::function<void(Run&)> send);

  SimDesktop& desktop_;
  std::uint32_t process_;
  Hwnd controllerWindow_ = 0;
  State state_ = State::kRunning;
  std::int64_t stoppedAt_ = 0;
  enter::HookController controller_{*this};
  std::deque<Incoming> inbox_;
  std::vector<std::shared_ptr<Run>> running_;  // innermost last
  std::shared_ptr<Run> computing_;             // the run whose handlers are running now
  // Posted to its controller window as it was then: the window system
  // throws away what waits for a window that is gone.
  struct Posted {
    Hwnd window;
    std::function<void()> take;
  };
  std::vector<Posted> posted_;
  std::vector<std::function<void()>> lateWords_;  // tells that reach the client after the next
  bool lastTold_ = false;
  std::mt19937 numbers_;                          // the watch numbers, which nobody else knows
};

}  // namespace vulser::sim
