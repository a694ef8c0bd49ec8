#include "sim/sim_desktop.h"

namespace vulser::sim {

SimDesktop::SimDesktop() {
  windows.lastMessage = [this](Hwnd window) { client.Goes(window); };
  clock.runs = [](const SimProgram* program) { return program->Running(); };
  StartProgram();
}

SimDesktop::~SimDesktop() {
  windows.lastMessage = nullptr;
  meanwhile = nullptr;
}

void SimDesktop::Note(const std::string& line) {
  if (log) log(line);
}

SimProgram& SimDesktop::StartProgram() {
  const auto process = static_cast<std::uint32_t>(kFirstProgramProcess + programs_.size());
  programs_.push_back(std::make_unique<SimProgram>(*this, process));
  return *programs_.back();
}

// A handle that came back belongs to whoever made the window that has it.
SimProgram* SimDesktop::ProgramAt(Hwnd controller) {
  SimProgram* program = ProgramOf(windows.ProcessOf(controller));
  return program != nullptr && program->ControllerWindow() == controller ? program : nullptr;
}

SimProgram* SimDesktop::ProgramOf(std::uint32_t process) {
  for (const auto& p : programs_) {
    if (p->Process() == process) return p.get();
  }
  return nullptr;
}

void SimDesktop::Meanwhile(const Pause& pause) {
  const std::int64_t before = clock.Micros();
  const std::uint64_t served = client.Served();
  if (meanwhile) {
    meanwhile(pause);
  } else if (!pause.program->Step()) {
    clock.Pass(pause.deadline);
  }
  // A world that keeps changing nothing lets the wait end.
  idle_ = clock.Micros() == before && client.Served() == served ? idle_ + 1 : 0;
  if (idle_ > 10000) clock.Pass(pause.deadline);
}

void SimDesktop::DoEvents() {
  // Our programs take what waits for them while the client's thread is
  // free; while it waits, Meanwhile moves them.
  if (waiting == 0) {
    for (std::size_t i = 0; i < programs_.size(); ++i) {
      while (programs_[i]->Step()) {
      }
    }
  }
  for (std::size_t i = 0; i < programs_.size(); ++i) programs_[i]->TakePosted();
  clock.RunActions();
  clock.RunTimers();
}

void SimDesktop::WaitForEvents(double deadline) { clock.AdvanceTo(deadline); }

void SimDesktop::Wait(double seconds) {
  const std::int64_t target = clock.Micros() + SimClock::ToMicros(seconds);
  DoEvents();
  while (clock.Micros() < target) {
    WaitForEvents(static_cast<double>(target) / 1e6);
    DoEvents();
  }
}

}  // namespace vulser::sim
