#include "sim/sim_program.h"

#include "sim/sim_desktop.h"
#include "sim/sim_toolkit.h"

#include "sim/cp1252.h"

#include <algorithm>
#include <utility>

namespace vulser::sim {

using platform::kWmChar;

SimProgram::SimProgram(SimDesktop& desktop, std::uint32_t process)
    : desktop_(desktop),
      process_(process),
      controllerWindow_(desktop.windows.Add(0, kControllerClass, process)),
      numbers_(20261214U + (process - kFirstProgramProcess)) {}

SimProgram::~SimProgram() = default;

// ---------------------------------------------------------------- windows

Hwnd SimProgram::FindWindowA(const char* className) { return desktop_.windows.FindWindowA(className); }
Hwnd SimProgram::FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) {
  return desktop_.windows.FindWindowExA(parent, childAfter, className);
}
Hwnd SimProgram::GetWindow(Hwnd window, unsigned command) { return desktop_.windows.GetWindow(window, command); }
int SimProgram::GetClassNameA(Hwnd window, char* buffer, int size) {
  return desktop_.windows.GetClassNameA(window, buffer, size);
}
std::string SimProgram::ToAnsi(std::string_view utf8) { return Utf8ToCp1252(utf8); }
std::string SimProgram::FromAnsi(std::string_view ansi) { return Cp1252ToUtf8(ansi); }

std::intptr_t SimProgram::SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // A key, as a handler types into the client while it runs for a report:
  // served by the client's thread, which may be inside our engine's wait
  // for this very report. After a write was refused the handler has lost
  // the box: no key. A key right after a write into the same window goes in
  // the write's step, while the report is surely still on.
  if (message == kWmChar && computing_ != nullptr && desktop_.client.Owns(window)) {
    std::function<void(Run&)> write;
    if (computing_->lastWrite == window) {
      write = std::move(computing_->sends.back());
      computing_->sends.pop_back();
    }
    Queue([this, window, wParam, write](Run& run) {
      if (write) write(run);
      if (run.refused) return;
      desktop_.client.Serve(window, kWmChar, wParam, 0);
    });
    return 0;
  }
  return desktop_.client.Dispatch(window, message, wParam, lParam);
}

// ---------------------------------------------------------------- hooks

std::optional<bool> SimProgram::Write(Hwnd, std::uint64_t token, Hwnd window, const char* ansi) {
  if (computing_ == nullptr || !desktop_.client.Owns(window)) return std::nullopt;
  Queue([this, token, window, text = std::string(ansi)](Run& run) {
    if (!desktop_.client.Write(token, window, text.c_str())) run.refused = true;
  });
  computing_->lastWrite = window;
  return true;
}

// Shown over the client in the report's turn, as our engine there allows
// (once per report).
std::optional<bool> SimProgram::ShowMessage(Hwnd, std::uint64_t token, const std::string& text, const std::string&) {
  if (computing_ == nullptr) return std::nullopt;
  // One the client refuses (it no longer waits on the report, or showed one
  // for it already) is our own, as on Windows.
  Queue([this, token, text](Run&) {
    const auto show = [this, text] {
      if (toolkit != nullptr) toolkit->ShowMessage(text);
    };
    if (!desktop_.client.ShowMessage(token, show)) show();
  });
  return true;
}

// Nothing else ends its controller window; should it be gone all the
// same, a new one takes its place.
bool SimProgram::Renew() {
  if (Ended() || desktop_.windows.ProcessOf(controllerWindow_) == process_) return false;
  controllerWindow_ = desktop_.windows.Add(0, kControllerClass, process_);
  return true;
}

bool SimProgram::Watch(Hwnd box, std::uint32_t number) {
  if (Ended() || !desktop_.client.Owns(box)) return false;
  return desktop_.client.Watch(box, controllerWindow_, process_, number);
}

void SimProgram::Unwatch(Hwnd box, std::uint32_t number) {
  if (!Ended()) desktop_.client.Unwatch(box, controllerWindow_, number);
}

bool SimProgram::StillWatched(Hwnd box) {
  return !desktop_.windows.IsWindow(box) || desktop_.client.Watching(box, controllerWindow_);
}

bool SimProgram::IsWindow(Hwnd window) { return desktop_.windows.IsWindow(window); }

bool SimProgram::DrawNumber(std::uint32_t& number) {
  number = static_cast<std::uint32_t>(numbers_());
  return true;
}

bool SimProgram::Tell(Hwnd box, const enter::Secret& secret, std::uint64_t serial,
                      const enter::BoxState& state) {
  if (Ended() || !desktop_.client.Owns(box)) return false;
  if (lateTells > 0) {
    --lateTells;
    lateWords_.push_back([this, box, secret, serial, state] { DeliverTell(box, secret, serial, state); });
    return false;
  }
  DeliverTell(box, secret, serial, state);
  const bool taken = lastTold_;
  for (auto& word : std::exchange(lateWords_, {})) word();
  return taken;
}

void SimProgram::DeliverTell(Hwnd box, const enter::Secret& secret, std::uint64_t serial,
                             const enter::BoxState& state) {
  lastTold_ = desktop_.client.Tell(box, controllerWindow_, secret, serial, state);
  if (onTell) onTell(box, serial, state, lastTold_);
}

void SimProgram::PostFaded(std::uint64_t notice) {
  posted_.push_back({controllerWindow_, [this, notice] { controller_.OnFadedNotice(notice); }});
}

void SimProgram::PostFrozen(std::uint64_t token) {
  posted_.push_back({controllerWindow_, [this, token] {
                       ++thaws;
                       if (desktop_.client.Thawed(token)) ++thawsHeard;
                     }});
}

void SimProgram::TakePosted() {
  if (!Running()) return;
  for (auto& message : std::exchange(posted_, {})) {
    if (message.window == controllerWindow_ && desktop_.windows.IsWindow(message.window)) message.take();
  }
}

// ---------------------------------------------------------------- process

void SimProgram::Stop() {
  if (!Running()) return;
  state_ = State::kStopped;
  stoppedAt_ = desktop_.clock.Micros();
}

void SimProgram::Continue() {
  if (state_ == State::kStopped) state_ = State::kRunning;
}

void SimProgram::End() {
  if (Ended()) return;
  state_ = State::kEnded;
  inbox_.clear();
  running_.clear();
  posted_.clear();
  lateWords_.clear();
  desktop_.windows.Remove(controllerWindow_);
}

void SimProgram::CloseControllerWindow() { desktop_.windows.Remove(controllerWindow_); }

bool SimProgram::Hung() const {
  return state_ == State::kStopped && desktop_.clock.Micros() - stoppedAt_ >= kHungAfterMicros;
}

// ---------------------------------------------------------------- steps

std::shared_ptr<SimProgram::Reply> SimProgram::ReceiveReport(Hwnd box, std::uint64_t token) {
  auto reply = std::make_shared<Reply>();
  inbox_.push_back({false, box, token, false, 0, {}, reply});
  return reply;
}

std::shared_ptr<SimProgram::Reply> SimProgram::ReceiveConfirm(Hwnd box, std::uint32_t number, const enter::Keys& keys) {
  auto reply = std::make_shared<Reply>();
  inbox_.push_back({true, box, 0, false, number, keys, reply});
  return reply;
}

bool SimProgram::CanStep() const {
  if (!Running()) return false;
  if (!inbox_.empty()) return true;
  return !running_.empty() && !running_.back()->sending && !running_.back()->sends.empty();
}

bool SimProgram::Step() {
  if (!Running()) return false;
  if (inbox_.empty()) return SendNext();
  Incoming message = std::move(inbox_.front());
  inbox_.pop_front();
  return Take(message);
}

void SimProgram::Answer(const Incoming& message, enter::Answer answer) {
  if (message.reply == nullptr || !message.reply->waiting) return;
  message.reply->answered = true;
  message.reply->answer = answer;
}

// As our program's window does with a confirm: yes only for the watch it is
// asking for. And with a report: it claims it from the client, answers,
// then runs our handlers; a report it cannot claim (made up, or one the
// client gave up on) it answers "no" and leaves alone. What the client
// stopped waiting for before it came to it never comes.
bool SimProgram::Take(Incoming& message) {
  if (!message.claimed && message.reply != nullptr && !message.reply->waiting) return true;
  if (message.confirm) {
    Answer(message, controller_.Confirm(message.box, message.number, message.keys) ? enter::Answer::kYes
                                                                                    : enter::Answer::kNo);
    return true;
  }
  if (!message.claimed) {
    const bool lost = lostClaims > 0;
    if (lost) --lostClaims;
    if (lost || !desktop_.client.Claim(message.token)) {
      Answer(message, enter::Answer::kNo);
    } else {
      if (message.reply != nullptr && !message.reply->waiting) ++lateClaimsGranted;
      message.claimed = true;
      inbox_.push_front(std::move(message));  // the answer is its next step
    }
    return true;
  }
  Answer(message, enter::Answer::kYes);
  auto run = std::make_shared<Run>();
  run->box = message.box;
  run->token = message.token;
  const auto outer = std::exchange(computing_, run);
  controller_.OnReport(message.box, message.token);
  computing_ = outer;
  const std::uint64_t token = message.token;
  run->sends.push_back([this, token](Run&) { desktop_.client.Done(token); });
  if (!Ended()) running_.push_back(run);
  return true;
}

bool SimProgram::SendNext() {
  if (running_.empty() || running_.back()->sending) return false;
  const auto run = running_.back();
  auto send = std::move(run->sends.front());
  run->sends.pop_front();
  run->sending = true;
  send(*run);
  run->sending = false;
  // Reports nested in this send (its key's) are over by now, or are the
  // innermost still.
  if (run->sends.empty()) running_.erase(std::remove(running_.begin(), running_.end(), run), running_.end());
  return true;
}

void SimProgram::Queue(std::function<void(Run&)> send) {
  computing_->sends.push_back(std::move(send));
  computing_->lastWrite = 0;
}

}  // namespace vulser::sim
