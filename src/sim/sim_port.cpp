#include "sim/sim_port.h"

#include "sim/cp1252.h"
#include "sim/sim_desktop.h"
#include "sim/sim_program.h"

#include <utility>

namespace vulser::sim {

using enter::Answer;
using enter::WaitStep;
using enter::Window;

namespace {

Hwnd H(Window window) { return static_cast<Hwnd>(window); }

// One wait of the client's thread on our program, from start to end, for
// the desktop's record of waits.
class Waiting {
 public:
  Waiting(SimDesktop& d, WaitKind kind, std::uint32_t process, unsigned askedMs)
      : d_(d), waited_{kind, process, askedMs, 0, 0}, outer_(std::exchange(d.innermost, &waited_)),
        start_(d.clock.Micros()) {
    ++d_.waiting;
  }
  ~Waiting() {
    --d_.waiting;
    d_.innermost = outer_;
    waited_.tookMs = static_cast<double>(d_.clock.Micros() - start_) / 1000.0;
    if (outer_ != nullptr) outer_->nestedMs += waited_.tookMs;
    if (d_.waited) d_.waited(waited_);
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  SimDesktop& d_;
  Waited waited_;
  Waited* outer_;
  std::int64_t start_;
};

// A message sent to a program's controller window, and the client's wait
// for its answer, while the rest of the desktop moves: a window that is
// gone, or goes meanwhile, answers no; one that is there, nothing in time.
Answer AwaitAnswer(SimDesktop& d, WaitKind kind, Hwnd controller, SimProgram& program,
                   const std::shared_ptr<SimProgram::Reply>& reply, unsigned waitMs) {
  const std::int64_t deadline = d.clock.Micros() + std::int64_t{waitMs} * 1000;
  while (!reply->answered && d.clock.Micros() < deadline && d.ProgramAt(controller) == &program) {
    d.Meanwhile({kind, deadline, &program});
  }
  reply->waiting = false;
  return reply->answered ? reply->answer : d.ProgramAt(controller) == &program ? Answer::kLate : Answer::kNo;
}

}  // namespace

char* SimPort::Text::Reserve(std::size_t bytes) {
  if (port_.d->client.failedBlocks > 0) {
    --port_.d->client.failedBlocks;
    return nullptr;
  }
  text_.assign(bytes, '\0');
  return text_.data();
}

bool SimPort::DrawSecret(enter::Secret& secret) {
  if (d->client.failedDraws > 0) return --d->client.failedDraws, false;
  secret = {random(), random()};
  return true;
}

bool SimPort::DrawToken(std::uint64_t& token) {
  if (d->client.failedDraws > 0) return --d->client.failedDraws, false;
  token = random();
  return true;
}

// Only the program whose window it is answers, when it takes the question.
Answer SimPort::Confirm(Window controller, Window box, std::uint32_t number, const enter::Keys& keys) {
  SimProgram* program = d->ProgramAt(H(controller));
  if (program == nullptr || program->Ended()) return Answer::kNo;
  const Waiting waiting(*d, WaitKind::kConfirm, program->Process(), enter::kConfirmWaitMs);
  return AwaitAnswer(*d, WaitKind::kConfirm, H(controller), *program, program->ReceiveConfirm(H(box), number, keys),
                     enter::kConfirmWaitMs);
}

bool SimPort::OpenProgram(Window, std::uint32_t process, Handles& handles) {
  const SimProgram* program = d->ProgramOf(process);
  if (program == nullptr || program->Ended()) return false;
  if (d->client.failedOpens > 0) return --d->client.failedOpens, false;
  handles.process = process;
  return true;
}

bool SimPort::ProgramEnded(const Handles& handles) const {
  const SimProgram* program = d->ProgramOf(handles.process);
  return program == nullptr || program->Ended();
}

bool SimPort::StillTheirs(Window window, std::uint32_t process) { return d->windows.ProcessOf(H(window)) == process; }

bool SimPort::Subclass(Window box, BoxData&) {
  if (!d->windows.IsWindow(H(box))) return false;
  if (d->client.failedSubclasses > 0) return --d->client.failedSubclasses, false;
  d->client.SetSubclassed(H(box));
  return true;
}

bool SimPort::StillSubclassed(Window box, const BoxData&) { return d->client.Subclassed(H(box)); }

bool SimPort::IsWindow(Window window) { return d->windows.IsWindow(H(window)); }

char SimPort::FirstChar(Window box) {
  const std::string text = d->windows.Text(H(box));
  return text.empty() ? '\0' : text[0];
}

enter::ReadResult SimPort::ReadBox(Window box, Text& out) {
  if (d->client.failedReads > 0) return --d->client.failedReads, enter::ReadResult::kFailed;
  const std::string bytes = d->windows.Text(H(box));
  if (bytes.size() > enter::kMaxFadedLine) return enter::ReadResult::kTooLong;
  out.Value() = Cp1252ToUtf8(bytes);
  return enter::ReadResult::kRead;
}

void SimPort::WriteBox(Window box, std::string_view utf8) { d->windows.SetText(H(box), Utf8ToCp1252(utf8)); }
bool SimPort::OwnWindow(Window window) { return d->client.Owns(H(window)); }
void SimPort::SetText(Window window, const char* ansi) { d->windows.SetText(H(window), ansi); }

// A stranger's window with our old controller's handle would take the
// report, and the token with it: what it can do then is played, so that a
// report sent there shows.
Answer SimPort::SendReport(const Watcher& w, std::uint64_t token, Window box, unsigned waitMs) {
  const Waiting waiting(*d, WaitKind::kReport, w.handles.process, waitMs);
  if (d->windows.ProcessOf(H(w.controller)) == kStrangerProcess) {
    ++d->strangers.reached;
    if (d->client.Claim(token)) d->client.Write(token, H(box), "a line the stranger wrote");
    d->client.Done(token);
    return Answer::kYes;
  }
  SimProgram* program = d->ProgramAt(H(w.controller));
  if (program == nullptr || program->Ended()) return Answer::kNo;
  return AwaitAnswer(*d, WaitKind::kReport, H(w.controller), *program, program->ReceiveReport(H(box), token), waitMs);
}

// Until something is sent to the client's thread, the program ends, or the
// step's time is up.
WaitStep SimPort::Wait(const Watcher& w, unsigned waitMs) {
  const Waiting waiting(*d, WaitKind::kHandlers, w.handles.process, waitMs);
  SimProgram* program = d->ProgramOf(w.handles.process);
  if (program == nullptr || program->Ended()) {
    d->client.WaitedOnAnEnded(waitMs);
    return WaitStep::kGone;
  }
  const std::int64_t deadline = d->clock.Micros() + std::int64_t{waitMs} * 1000;
  const std::uint64_t served = d->client.Served();
  while (d->client.Served() == served && d->clock.Micros() < deadline && !program->Ended()) {
    d->Meanwhile({WaitKind::kHandlers, deadline, program});
  }
  if (program->Ended()) return WaitStep::kGone;
  return d->client.Served() != served ? WaitStep::kServed : WaitStep::kTimeout;
}

bool SimPort::Hung(const Watcher& w) {
  const SimProgram* program = d->ProgramAt(H(w.controller));
  return program != nullptr && program->Hung();
}

void SimPort::PostFrozen(Window controller, std::uint64_t token) {
  if (d->windows.ProcessOf(H(controller)) == kStrangerProcess) ++d->strangers.reached;
  if (SimProgram* program = d->ProgramAt(H(controller)); program != nullptr) program->PostFrozen(token);
}

void SimPort::PostFaded(const Watcher& w) {
  if (d->windows.ProcessOf(H(w.controller)) == kStrangerProcess) ++d->strangers.reached;
  if (SimProgram* program = d->ProgramAt(H(w.controller)); program != nullptr) program->PostFaded(w.keys.notice);
}

std::uint32_t SimPort::Now() { return static_cast<std::uint32_t>(d->clock.Micros() / 1000); }

void SimPort::ShowMessage(Window, const wchar_t*, const wchar_t*) { d->client.ShowingMessage(); }

void SimPort::Trace(const char* event) {
  if (d->client.trace) d->client.trace(event);
}

}  // namespace vulser::sim
