#include "platform/sim/cp1252.h"
#include "platform/sim/sim_client.h"
#include "platform/sim/sim_program.h"

#include <climits>
#include <utility>

namespace vulser::sim {

using enter::Answer;
using enter::WaitStep;
using enter::Window;

namespace {

Hwnd H(Window window) { return static_cast<Hwnd>(window); }

}  // namespace

// ---------------------------------------------------------------- the port

char* ClientPort::Text::Reserve(std::size_t bytes) {
  if (port_.d->failedBlocks > 0) {
    --port_.d->failedBlocks;
    return nullptr;
  }
  text_.assign(bytes, '\0');
  return text_.data();
}

bool ClientPort::DrawSecret(enter::Secret& secret) {
  if (d->failedDraws > 0) return --d->failedDraws, false;
  secret = {random(), random()};
  return true;
}

bool ClientPort::DrawToken(std::uint64_t& token) {
  if (d->failedDraws > 0) return --d->failedDraws, false;
  token = random();
  return true;
}

// Sent to the controller window, which only the program whose window it is
// answers, when it takes it: a window that is gone, or goes meanwhile,
// answers no.
enter::Answer ClientPort::Confirm(Window controller, Window box, std::uint32_t number, const enter::Keys& keys) {
  SimProgram* program = d->ProgramAt(H(controller));
  if (program == nullptr || program->Ended()) return Answer::kNo;
  const Waiting waiting(*d, SimDesktop::WaitKind::kConfirm, program->Process(), enter::kConfirmWaitMs);
  const std::int64_t deadline = d->now_ + std::int64_t{enter::kConfirmWaitMs} * 1000;
  const auto reply = program->ReceiveConfirm(H(box), number, keys);
  while (!reply->answered && d->now_ < deadline && d->ProgramAt(H(controller)) == program) {
    d->Meanwhile({SimDesktop::WaitKind::kConfirm, deadline, program});
  }
  reply->waiting = false;
  return reply->answered ? reply->answer : d->ProgramAt(H(controller)) == program ? Answer::kLate : Answer::kNo;
}

bool ClientPort::OpenProgram(Window, std::uint32_t process, Handles& handles) {
  const SimProgram* program = d->ProgramOf(process);
  if (program == nullptr || program->Ended()) return false;
  if (d->failedOpens > 0) return --d->failedOpens, false;
  handles.process = process;
  return true;
}

bool ClientPort::ProgramEnded(const Handles& handles) {
  const SimProgram* program = d->ProgramOf(handles.process);
  return program == nullptr || program->Ended();
}

bool ClientPort::StillTheirs(Window window, std::uint32_t process) { return d->ProcessOf(H(window)) == process; }

bool ClientPort::Subclass(Window box, BoxData&) {
  const auto it = d->windows_.find(H(box));
  if (it == d->windows_.end()) return false;
  if (d->failedSubclasses > 0) return --d->failedSubclasses, false;
  it->second.subclassed = true;
  return true;
}

bool ClientPort::StillSubclassed(Window box, const BoxData&) {
  const auto it = d->windows_.find(H(box));
  return it != d->windows_.end() && it->second.subclassed;
}

bool ClientPort::IsWindow(Window window) { return d->IsWindow(H(window)); }

char ClientPort::FirstChar(Window box) {
  const std::string text = d->Text(H(box));
  return text.empty() ? '\0' : text[0];
}

enter::ReadResult ClientPort::ReadBox(Window box, Text& out) {
  if (d->failedReads > 0) return --d->failedReads, enter::ReadResult::kFailed;
  const std::string bytes = d->Text(H(box));
  if (bytes.size() > enter::kMaxFadedLine) return enter::ReadResult::kTooLong;
  out.Value() = Cp1252ToUtf8(bytes);
  return enter::ReadResult::kRead;
}

void ClientPort::WriteBox(Window box, std::string_view utf8) { d->SetText(H(box), Utf8ToCp1252(utf8)); }
bool ClientPort::OwnWindow(Window window) { return d->OfClient(H(window)); }
void ClientPort::SetText(Window window, const char* ansi) { d->SetText(H(window), ansi); }

ClientPort::Waiting::Waiting(SimDesktop& d, SimDesktop::WaitKind kind, std::uint32_t process, unsigned askedMs)
    : d_(d), waited_{kind, process, askedMs, 0, 0}, outer_(std::exchange(d.innermost_, &waited_)), start_(d.now_) {
  ++d_.waiting_;
}

ClientPort::Waiting::~Waiting() {
  --d_.waiting_;
  d_.innermost_ = outer_;
  waited_.tookMs = static_cast<double>(d_.now_ - start_) / 1000.0;
  if (outer_ != nullptr) outer_->nestedMs += waited_.tookMs;
  if (d_.waited) d_.waited(waited_);
}

// Sent to the program's controller window, which answers when the program
// takes it: a window that is gone, or a program that ended, answers
// nothing, at once.
Answer ClientPort::SendReport(const Watcher& w, std::uint64_t token, Window box, unsigned waitMs) {
  const Waiting waiting(*d, SimDesktop::WaitKind::kReport, w.handles.process, waitMs);
  if (d->ProcessOf(H(w.controller)) == SimDesktop::kStrangerProcess) {
    // A stranger's window with our old controller's handle: it takes the
    // report, and the token with it.
    ++d->sentToStrangers_;
    if (d->client_->engine.Claim(token)) d->client_->engine.Write(token, box, "a line the stranger wrote");
    d->client_->engine.Done(token);
    return Answer::kYes;
  }
  SimProgram* program = d->ProgramAt(H(w.controller));
  if (program == nullptr || program->Ended()) return Answer::kNo;
  const std::int64_t deadline = d->now_ + std::int64_t{waitMs} * 1000;
  const auto reply = program->ReceiveReport(H(box), token);
  while (!reply->answered && d->now_ < deadline && d->ProgramAt(H(w.controller)) == program) {
    d->Meanwhile({SimDesktop::WaitKind::kReport, deadline, program});
  }
  reply->waiting = false;
  return reply->answered ? reply->answer : d->ProgramAt(H(w.controller)) == program ? Answer::kLate : Answer::kNo;
}

// Until something is sent to the client's thread, the program ends, or the
// step's time is up.
WaitStep ClientPort::Wait(const Watcher& w, unsigned waitMs) {
  const Waiting waiting(*d, SimDesktop::WaitKind::kHandlers, w.handles.process, waitMs);
  SimProgram* program = d->ProgramOf(w.handles.process);
  if (program == nullptr || program->Ended()) {
    d->goneInARow_ = d->goneAt_ == d->now_ ? d->goneInARow_ + 1 : 0;
    d->goneAt_ = d->now_;
    if (d->goneInARow_ > 1000) {
      ++d->spins_;
      d->now_ += std::int64_t{waitMs} * 1000;
    }
    return WaitStep::kGone;
  }
  const std::int64_t deadline = d->now_ + std::int64_t{waitMs} * 1000;
  const std::uint64_t served = d->served_;
  while (d->served_ == served && d->now_ < deadline && !program->Ended()) {
    d->Meanwhile({SimDesktop::WaitKind::kHandlers, deadline, program});
  }
  if (program->Ended()) return WaitStep::kGone;
  return d->served_ != served ? WaitStep::kServed : WaitStep::kTimeout;
}

bool ClientPort::Hung(const Watcher& w) {
  const SimProgram* program = d->ProgramAt(H(w.controller));
  return program != nullptr && program->Hung();
}

void ClientPort::PostFrozen(Window controller, std::uint64_t token) {
  if (d->ProcessOf(H(controller)) == SimDesktop::kStrangerProcess) ++d->sentToStrangers_;
  if (SimProgram* program = d->ProgramAt(H(controller)); program != nullptr) program->PostFrozen(token);
}

void ClientPort::PostFaded(const Watcher& w) {
  if (d->ProcessOf(H(w.controller)) == SimDesktop::kStrangerProcess) ++d->sentToStrangers_;
  if (SimProgram* program = d->ProgramAt(H(w.controller)); program != nullptr) program->PostFaded(w.keys.notice);
}

std::uint32_t ClientPort::Now() { return static_cast<std::uint32_t>(d->now_ / 1000); }

void ClientPort::ShowMessage(Window, const wchar_t*, const wchar_t*) {
  if (d->showing_ != nullptr) (*d->showing_)();
}

void ClientPort::Trace(const char* event) {
  if (d->trace) d->trace(event);
}

// ---------------------------------------------------------------- the client's thread

void SimDesktop::HandleChar(Hwnd box, std::uint32_t ch) {
  auto* record = windows_.at(box).subclassed ? client_->engine.Find(box) : nullptr;
  if (record == nullptr) return ClientChar(box, ch);
  const std::uint64_t made = windows_.at(box).made;
  client_->engine.Deliver(*record, ch == platform::kEnterChar ? enter::Message::kEnter : enter::Message::kOther,
                          [this, box, ch, made] {
                            const auto it = windows_.find(box);
                            if (it == windows_.end() || it->second.made != made) ++keysToGoneBoxes_;
                            ClientChar(box, ch);
                          });
}

// Our programs' requests and strangers' alike reach our engine through the
// client's thread, which serves them even while it waits.
bool SimDesktop::ClientWatch(Hwnd box, Hwnd controller, std::uint32_t process, std::uint32_t number) {
  ++served_;
  return OfClient(box) && client_->engine.Watch(box, controller, process, number);
}

void SimDesktop::ClientUnwatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  ++served_;
  client_->engine.Unwatch(box, controller, number);
}

bool SimDesktop::ClientWatching(Hwnd box, Hwnd controller) {
  ++served_;
  return client_->engine.Watching(box, controller);
}

bool SimDesktop::ClientTell(Hwnd box, Hwnd controller, const enter::Secret& secret, std::uint64_t serial,
                            const enter::BoxState& state) {
  ++served_;
  return OfClient(box) && client_->engine.Tell(box, controller, secret, serial, state);
}

bool SimDesktop::ClientClaim(std::uint64_t token) {
  ++served_;
  return client_->engine.Claim(token);
}

bool SimDesktop::ClientDone(std::uint64_t token) {
  ++served_;
  return client_->engine.Done(token);
}

bool SimDesktop::ClientWrite(std::uint64_t token, Hwnd window, const char* ansi) {
  ++served_;
  return client_->engine.Write(token, window, ansi);
}

bool SimDesktop::ClientThawed(std::uint64_t token) {
  ++served_;
  return client_->engine.Thawed(token);
}

bool SimDesktop::ClientShowMessage(std::uint64_t token, const std::function<void()>& show) {
  ++served_;
  const auto* outer = std::exchange(showing_, &show);
  const bool shown = client_->engine.ShowMessage(token, L"", L"");
  showing_ = outer;
  return shown;
}

void SimDesktop::SendLastMessage(Hwnd window) {
  const auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.subclassed) return;
  if (auto* record = client_->engine.Find(window); record != nullptr) {
    client_->engine.Deliver(*record, enter::Message::kOther, [] {});
  }
}

void SimDesktop::AddOnPutsBackWhatItFound(Hwnd box) {
  const auto it = windows_.find(box);
  if (it != windows_.end()) it->second.subclassed = false;
}

// ---------------------------------------------------------------- strangers

bool SimDesktop::StrangerWatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  // The process that owns the window named, as the client finds it.
  return ClientWatch(box, controller, ProcessOf(controller), number);
}

void SimDesktop::StrangerPostsFaded(std::uint64_t notice) { Program().PostFaded(notice); }

Hwnd SimDesktop::StrangerWindow(const std::string& className) { return AddWindow(0, className, kStrangerProcess); }

void SimDesktop::StrangerUnwatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  ClientUnwatch(box, controller, number);
}

bool SimDesktop::StrangerAsksWatching(Hwnd box, Hwnd controller) {
  const auto it = windows_.find(box);
  return it != windows_.end() && it->second.subclassed && ClientWatching(box, controller);
}

bool SimDesktop::StrangerWrite(std::uint64_t token, Hwnd window, const std::string& ansi) {
  return ClientWrite(token, window, ansi.c_str());
}

bool SimDesktop::StrangerShowMessage(std::uint64_t token) {
  return ClientShowMessage(token, [this] { Note("a stranger's message box"); });
}

bool SimDesktop::StrangerTell(Hwnd box, const enter::Secret& secret, const enter::BoxState& state) {
  return ClientTell(box, Program().ControllerWindow(), secret, UINT64_MAX, state);
}

bool SimDesktop::StrangerClaim(std::uint64_t token) { return ClientClaim(token) || ClientDone(token); }

bool SimDesktop::StrangerReport(Hwnd box, std::uint64_t token) {
  SimProgram& program = Program();
  if (!program.Running() || !OfClient(box)) return false;
  const auto reply = program.ReceiveReport(box, token);
  while (!reply->answered && program.Step()) {
  }
  reply->waiting = false;
  return reply->answered && reply->answer == Answer::kYes;
}

}  // namespace vulser::sim
