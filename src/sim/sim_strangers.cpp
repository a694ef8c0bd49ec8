#include "sim/sim_strangers.h"

#include "sim/sim_desktop.h"
#include "sim/sim_program.h"

#include <climits>

namespace vulser::sim {

// The process that owns the window named, as the client finds it.
bool SimStrangers::Watch(Hwnd box, Hwnd controller, std::uint32_t number) {
  return desktop_.client.Watch(box, controller, desktop_.windows.ProcessOf(controller), number);
}

void SimStrangers::Unwatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  desktop_.client.Unwatch(box, controller, number);
}

bool SimStrangers::Write(std::uint64_t token, Hwnd window, const std::string& ansi) {
  return desktop_.client.Write(token, window, ansi.c_str());
}

bool SimStrangers::ShowMessage(std::uint64_t token) {
  return desktop_.client.ShowMessage(token, [this] { desktop_.Note("a stranger's message box"); });
}

bool SimStrangers::Tell(Hwnd box, Hwnd controller, const enter::Secret& secret, const enter::BoxState& state) {
  return desktop_.client.Tell(box, controller, secret, UINT64_MAX, state);
}

bool SimStrangers::Claim(std::uint64_t token) { return desktop_.client.Claim(token) || desktop_.client.Done(token); }

bool SimStrangers::Report(SimProgram& ours, Hwnd box, std::uint64_t token) {
  if (!ours.Running() || !desktop_.client.Owns(box)) return false;
  const auto reply = ours.ReceiveReport(box, token);
  while (!reply->answered && ours.Step()) {
  }
  reply->waiting = false;
  return reply->answered && reply->answer == enter::Answer::kYes;
}

bool SimStrangers::AsksWatching(Hwnd box, Hwnd controller) { return desktop_.client.Watching(box, controller); }

void SimStrangers::PostsFaded(SimProgram& ours, std::uint64_t notice) { ours.PostFaded(notice); }

Hwnd SimStrangers::Window(const std::string& className) {
  return desktop_.windows.Add(0, className, kStrangerProcess);
}

}  // namespace vulser::sim
