// An in-memory desktop, for tests and vulser-scenario, with nothing of a
// real window system: its windows (sim_windows.h), its clock
// (sim_clock.h), the chat client with our engine inside it
// (sim_client.h), our programs beside it (sim_program.h), and other
// programs of the user's (sim_strangers.h). It runs the event loop, and
// decides what happens while the client's thread waits on one of our
// programs.
#pragma once

#include "platform/toolkit.h"
#include "sim/sim_client.h"
#include "sim/sim_clock.h"
#include "sim/sim_port.h"
#include "sim/sim_program.h"
#include "sim/sim_strangers.h"
#include "sim/sim_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vulser::sim {

class SimDesktop final : public platform::EventLoop {
 public:
  // With the first program of ours running, and the chat client not yet.
  SimDesktop();
  ~SimDesktop() override;
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  SimWindows windows;
  SimClock clock;
  SimClient client{*this};
  SimStrangers strangers{*this};

  // --- our programs ---
  // The first, there from the start; another started, with its own
  // controller window and process, as after a kill.
  SimProgram& FirstProgram() { return *programs_.front(); }
  SimProgram& StartProgram();
  // Ours whose controller window this is now (none once the window is gone,
  // or where a stranger's has its handle), or whose process it is.
  SimProgram* ProgramAt(Hwnd controller);
  SimProgram* ProgramOf(std::uint32_t process);
  // The due timers of the program fire now, as its own thread runs them
  // whatever the client's thread is doing.
  void RunTimersOf(const SimProgram& program) { clock.RunTimers(&program); }

  // --- time and events ---
  double Now() override { return clock.Now(); }
  void DoEvents() override;
  void WaitForEvents(double deadline) override;
  // Lets simulated time pass: due timers fire and pending events run.
  void Wait(double seconds);

  // --- the client's thread waiting on one of our programs (sim_port.h) ---
  // By default the program takes its next step, or, when it cannot, time
  // passes to the deadline. `meanwhile`, when set, decides instead, one
  // move per call: it should let time pass (clock.Pass) when nothing else
  // is to happen. Each wait, once over, goes to `waited`.
  std::function<void(const Pause&)> meanwhile;
  std::function<void(const Waited&)> waited;
  // One move of the desktop while the client's thread waits (the port's).
  void Meanwhile(const Pause& pause);
  int waiting = 0;               // the client's waits under way
  Waited* innermost = nullptr;   // the innermost of them

  // Every notable thing that happens, as one line of text (for transcripts).
  std::function<void(const std::string&)> log;
  void Note(const std::string& line);

 private:
  std::vector<std::unique_ptr<SimProgram>> programs_;  // ours, in the order started
  int idle_ = 0;  // moves in a row that changed nothing
};

}  // namespace vulser::sim
