#include "memory-desktop/desk.h"

#include "text/ascii.h"

#include <algorithm>

namespace vulser::desk {

std::string FadedLine(const autofade::Swatches& swatches, const std::string& typed) {
  const std::string utf8 = sim::Cp1252ToUtf8(typed);
  std::string out(autofade::FadedBytes(utf8), '\0');
  autofade::FadeLineInto(swatches, utf8, out.data());
  return sim::Utf8ToCp1252(out);
}

Ours::Ours(sim::SimDesktop& desktop, sim::SimProgram& ours, teststore::MemoryStore& store)
    : toolbar(desktop, ours, store), program(ours), toolkit(toolbar.toolkit), app(toolbar.App()),
      nest(ours.Hooks().CreateHook("nest")) {
  nest->ActsOnCommandsOnly();
  nest->OnMessage = [this] {
    const Hwnd box = TopBox();
    if (app.Chat().GetBoxText(box) != "/nest") return;
    app.Chat().SetBoxText(box, "/two");
    program.SendMessageA(box, platform::kWmChar, ascii::kEnterChar, 0);
  };
}

Hwnd Ours::TopBox() { return app.Chat().FindTopRoomBox(); }

void Ours::Look() {
  if (program.Running()) nest->Attach(TopBox());
}

Desk::Desk(Options options) {
  if (options.client) desktop.client.Start();
  if (options.client && options.room) desktop.client.OpenRoom("lobby");
  desktop.client.trace = [this](const std::string& event) { events.push_back(event); };
  desktop.FirstProgram().lateTells = options.lateTells;
  if (!options.toolbar) return;
  ours.push_back(std::make_unique<Ours>(desktop, desktop.FirstProgram(), store));
  if (!options.start) return;
  First().app.Start();
  First().Look();
}

Desk::~Desk() {
  desktop.meanwhile = nullptr;
  desktop.client.trace = nullptr;
  ours.clear();
}

Ours& Desk::Start(sim::SimProgram& program, const std::function<void(Ours&)>& beforeStart) {
  ours.push_back(std::make_unique<Ours>(desktop, program, store));
  Ours& o = *ours.back();
  if (beforeStart) beforeStart(o);
  o.app.Start();
  o.Look();
  return o;
}

Hwnd Desk::Box() { return desktop.client.TopRoomBox(); }

Events Desk::Enter(const std::string& line) {
  events.clear();
  const Hwnd box = Box();
  desktop.windows.SetText(box, line);
  const double start = NowMs();
  desktop.FirstProgram().SendMessageA(box, platform::kWmChar, ascii::kEnterChar, 0);
  held = NowMs() - start;
  return events;
}

Events Desk::Type(const std::string& keys) {
  events.clear();
  const Hwnd box = Box();
  const double start = NowMs();
  for (const unsigned char c : keys) {
    desktop.FirstProgram().SendMessageA(box, platform::kWmChar, c, 0);
    desktop.DoEvents();
  }
  held = NowMs() - start;
  return events;
}

std::string Desk::Sent() const {
  const auto& received = desktop.client.Received();
  return received.empty() ? "" : received.back();
}

void Desk::Script(std::vector<double> stepsAt, std::vector<std::pair<double, std::function<void()>>> actions) {
  const std::int64_t start = desktop.clock.Micros();
  std::size_t k = 0;
  desktop.meanwhile = [this, start, stepsAt, actions, k](const sim::Pause& pause) mutable {
    const auto at = [start](double ms) { return start + static_cast<std::int64_t>(ms * 1000); };
    if (!actions.empty() && at(actions.front().first) <= desktop.clock.Micros()) {
      const auto action = actions.front().second;
      actions.erase(actions.begin());
      return action();
    }
    const double next = k < stepsAt.size() ? stepsAt[k] : 0;
    if (next != kNever && at(next) <= desktop.clock.Micros() && pause.program->Step()) {
      ++k;
      return;
    }
    std::int64_t until = pause.deadline;
    if (next != kNever && at(next) > desktop.clock.Micros()) until = std::min(until, at(next));
    if (!actions.empty()) until = std::min(until, at(actions.front().first));
    desktop.clock.Pass(until);
  };
}

}  // namespace vulser::desk
