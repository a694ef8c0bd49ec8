#include "sim/sim_clock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace vulser::sim {

std::int64_t SimClock::ToMicros(double seconds) { return static_cast<std::int64_t>(std::ceil(seconds * 1e6 - 1e-6)); }

void SimClock::Pass(std::int64_t micros) { now_ = std::max(now_, micros); }

void SimClock::At(double time, std::function<void()> action) { scheduled_.emplace(ToMicros(time), std::move(action)); }

int SimClock::AddTimer(std::function<void()> tick, const SimProgram* program) {
  const int id = nextTimer_++;
  timers_[id].tick = std::move(tick);
  timers_[id].program = program;
  return id;
}

void SimClock::SetTimer(int id, bool enabled, double intervalSeconds) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  t.interval = std::max<std::int64_t>(1, ToMicros(intervalSeconds));
  if (enabled && !t.enabled) t.due = now_ + t.interval;
  t.enabled = enabled;
}

bool SimClock::TimerEnabled(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second.enabled;
}

void SimClock::RemoveTimer(int id) { timers_.erase(id); }

void SimClock::RunActions() {
  // One pass: what is due now runs once, earliest first.
  while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
    auto action = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    action();
  }
}

void SimClock::RunTimers(const SimProgram* program) {
  std::vector<std::pair<std::int64_t, int>> due;
  for (const auto& [id, t] : timers_) {
    if (t.enabled && !t.running && t.due <= now_ && Runs(t) && (program == nullptr || t.program == program)) {
      due.emplace_back(t.due, id);
    }
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    const auto it = timers_.find(id);
    if (it == timers_.end() || !it->second.enabled || it->second.running) continue;
    Timer& t = it->second;
    t.due = now_ + t.interval;
    t.running = true;
    auto tick = t.tick;  // the handler may remove its own timer
    tick();
    if (const auto again = timers_.find(id); again != timers_.end()) again->second.running = false;
  }
}

void SimClock::AdvanceTo(double deadline) {
  std::int64_t next = scheduled_.empty() ? INT64_MAX : scheduled_.begin()->first;
  for (const auto& [id, t] : timers_) {
    if (t.enabled && !t.running && Runs(t)) next = std::min(next, t.due);
  }
  if (next <= now_) return;  // something is pending already
  // Time always moves, so a caller waiting for a deadline gets there.
  now_ = std::max(std::min(next, ToMicros(deadline)), now_ + 1);
}

}  // namespace vulser::sim
