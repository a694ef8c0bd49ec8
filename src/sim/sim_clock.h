// The in-memory desktop's clock: simulated time, which moves only when
// asked, the timers of our programs, and actions due at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace vulser::sim {

class SimProgram;

class SimClock {
 public:
  double Now() const { return static_cast<double>(now_) / 1e6; }
  std::int64_t Micros() const { return now_; }
  // Only the clock moves, nothing runs: time passing while the client's
  // thread waits. Never backwards.
  void Pass(std::int64_t micros);

  // Runs `action` once when the clock reaches `time` (seconds).
  void At(double time, std::function<void()> action);
  // Off until enabled; a timer of a program ticks only while `runs` says
  // that program runs (one of no program's always).
  int AddTimer(std::function<void()> tick, const SimProgram* program = nullptr);
  std::function<bool(const SimProgram* program)> runs;
  void SetTimer(int id, bool enabled, double intervalSeconds);
  bool TimerEnabled(int id) const;
  void RemoveTimer(int id);

  // One pass of what is due now: the actions, earliest first; the timers
  // that run (only those of `program` where it is set). A timer does not
  // tick inside its own tick.
  void RunActions();
  void RunTimers(const SimProgram* program = nullptr);
  // The clock moves to the next thing due, or to the deadline (seconds) if
  // that comes first, and always at least a little; it stays where
  // something is due already.
  void AdvanceTo(double deadline);

  static std::int64_t ToMicros(double seconds);

 private:
  struct Timer {
    std::function<void()> tick;
    const SimProgram* program = nullptr;
    bool enabled = false;
    bool running = false;
    std::int64_t interval = 0, due = 0;  // microseconds
  };
  bool Runs(const Timer& t) const { return t.program == nullptr || !runs || runs(t.program); }

  std::int64_t now_ = 0;  // microseconds
  std::map<int, Timer> timers_;
  int nextTimer_ = 1;
  std::multimap<std::int64_t, std::function<void()>> scheduled_;
};

}  // namespace vulser::sim
