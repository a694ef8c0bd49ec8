#include "platform/sim/sim_desktop.h"

#include "fade/ascii.h"
#include "platform/chat_client_classes.h"
#include "platform/sim/cp1252.h"
#include "platform/sim/sim_client.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vulser::sim {

using namespace platform;
namespace cls = platform::client_class;

namespace {

std::int64_t Micros(double seconds) { return static_cast<std::int64_t>(std::ceil(seconds * 1e6 - 1e-6)); }

}  // namespace

// Handles are wide on purpose: anything that squeezes one into 32 bits breaks.
SimDesktop::SimDesktop()
    : nextHandle_((Hwnd{1} << (sizeof(Hwnd) * 8 - 16)) + 0x10010), client_(std::make_unique<Client>(*this)) {
  AddWindow(0, platform::kDesktopClass);
  StartProgram();
}

SimDesktop::~SimDesktop() = default;

// ---------------------------------------------------------------- windows

std::vector<Hwnd>& SimDesktop::SiblingsOf(Hwnd parent) {
  return parent == 0 ? topLevel_ : windows_.at(parent).children;
}

Hwnd SimDesktop::AddWindow(Hwnd parent, std::string className, std::uint32_t process) {
  Hwnd h = 0;
  const auto again = std::find_if(reuse_.begin(), reuse_.end(), [&](const auto& r) { return r.second == className; });
  if (again != reuse_.end()) {
    h = again->first;
    reuse_.erase(again);
  } else {
    h = nextHandle_;
    nextHandle_ += 4;
  }
  const std::uint32_t owner = process != 0 ? process : parent != 0 ? windows_.at(parent).process : kClientProcess;
  WindowRecord& w = windows_[h];
  w.made = ++made_;
  w.parent = parent;
  w.process = owner;
  w.className = std::move(className);
  auto& siblings = SiblingsOf(parent);
  siblings.insert(siblings.begin(), h);
  return h;
}

void SimDesktop::RemoveWindow(Hwnd window) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return;
  for (const Hwnd child : std::vector<Hwnd>(it->second.children)) RemoveWindow(child);
  // Its last message passes our subclass, as WM_NCDESTROY does.
  SendLastMessage(window);
  auto& siblings = SiblingsOf(it->second.parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  goneClass_[window] = it->second.className;
  windows_.erase(window);
}

std::uint32_t SimDesktop::ProcessOf(Hwnd window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.process;
}

void SimDesktop::ReuseHandle(Hwnd gone) {
  const auto it = goneClass_.find(gone);
  if (it != goneClass_.end() && !IsWindow(gone)) reuse_.emplace_back(gone, it->second);
}

Hwnd SimDesktop::FindWindowA(const char* className) {
  for (const Hwnd h : topLevel_) {
    if (ascii::SameIgnoringCase(windows_.at(h).className, className)) return h;
  }
  return 0;
}

Hwnd SimDesktop::FindWindowExA(Hwnd parent, Hwnd childAfter, const char* className) {
  if (parent != 0 && !IsWindow(parent)) return 0;
  const auto& siblings = SiblingsOf(parent);
  auto it = siblings.begin();
  if (childAfter != 0) {
    it = std::find(siblings.begin(), siblings.end(), childAfter);
    if (it == siblings.end()) return 0;
    ++it;
  }
  for (; it != siblings.end(); ++it) {
    if (ascii::SameIgnoringCase(windows_.at(*it).className, className)) return *it;
  }
  return 0;
}

Hwnd SimDesktop::GetWindow(Hwnd window, unsigned command) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  if (command == kGwChild) return it->second.children.empty() ? 0 : it->second.children.front();
  if (command != kGwHwndNext) return 0;
  const auto& siblings = SiblingsOf(it->second.parent);
  const auto pos = std::find(siblings.begin(), siblings.end(), window);
  return pos + 1 == siblings.end() ? 0 : *(pos + 1);
}

int SimDesktop::GetClassNameA(Hwnd window, char* buffer, int size) {
  const auto it = windows_.find(window);
  if (it == windows_.end() || size <= 0) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  const auto n = std::min<std::size_t>(it->second.className.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, it->second.className.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// As our first program sends it: a key its handlers type while they run
// for a report waits for its step.
std::intptr_t SimDesktop::SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return Program().SendMessageA(window, message, wParam, lParam);
}

std::intptr_t SimDesktop::Dispatch(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  WindowRecord& w = it->second;
  switch (message) {
    case kWmSetText:
      w.text = reinterpret_cast<const char*>(lParam);
      return 1;
    case kWmGetTextLength:
      return static_cast<std::intptr_t>(w.text.size()) + w.overReport;
    case kWmGetText: {
      if (wParam == 0) return 0;
      const std::size_t n = std::min<std::size_t>(w.text.size(), wParam - 1);
      char* buffer = reinterpret_cast<char*>(lParam);
      std::memcpy(buffer, w.text.data(), n);
      buffer[n] = '\0';
      return static_cast<std::intptr_t>(n);
    }
    case kWmChar:
      HandleChar(window, static_cast<std::uint32_t>(wParam));
      return 0;
    default:
      return 0;
  }
}

// The client's own handling of a character in one of its boxes.
void SimDesktop::ClientChar(Hwnd box, std::uint32_t ch) {
  const auto it = windows_.find(box);
  if (it == windows_.end() || it->second.role != Role::Input) return;
  WindowRecord& w = it->second;
  if (ch == platform::kEnterChar) {
    if (w.text.empty()) return;  // the client sends no empty line
    std::string line = std::move(w.text);
    w.text.clear();
    received_.push_back(line);
    std::string name;
    for (const auto& [n, h] : documents_) {
      if (h == w.document) name = n;
    }
    if (const Hwnd display = DisplayOf(w.document); display != 0) windows_.at(display).text += line + "\n";
    Note("room " + name + " received: " + Cp1252ToUtf8(line));
  } else if (ch == 8) {
    if (!w.text.empty()) w.text.pop_back();
  } else if (ch >= 32 && ch <= 255) {
    w.text += static_cast<char>(ch);
  }
}

std::string SimDesktop::ToAnsi(std::string_view utf8) { return Utf8ToCp1252(utf8); }
std::string SimDesktop::FromAnsi(std::string_view ansi) { return Cp1252ToUtf8(ansi); }

std::string SimDesktop::Text(Hwnd window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second.text;
}

void SimDesktop::SetText(Hwnd window, std::string bytes) {
  if (const auto it = windows_.find(window); it != windows_.end()) it->second.text = std::move(bytes);
}

void SimDesktop::SetOverReport(Hwnd box, int extra) {
  if (const auto it = windows_.find(box); it != windows_.end()) it->second.overReport = extra;
}

void SimDesktop::Note(const std::string& line) {
  if (log) log(line);
}

// ---------------------------------------------------------------- client

void SimDesktop::StartClient() {
  if (frame_ != 0) return;
  frame_ = AddWindow(0, cls::kFrame);
  mdi_ = AddWindow(frame_, cls::kMdiClient);
}

void SimDesktop::QuitClient() {
  RemoveWindow(frame_);
  frame_ = mdi_ = 0;
  documents_.clear();
}

Hwnd SimDesktop::OpenDocument(const std::string& name, const std::vector<std::string>& childClasses) {
  if (mdi_ == 0) return 0;
  CloseDocument(name);
  const Hwnd doc = AddWindow(mdi_, cls::kChild);
  int richBoxes = 0;
  // Children are created bottom first so that they end up in the given order.
  std::vector<Hwnd> made;
  for (auto it = childClasses.rbegin(); it != childClasses.rend(); ++it) made.push_back(AddWindow(doc, *it));
  for (const Hwnd h : windows_.at(doc).children) {
    WindowRecord& w = windows_.at(h);
    w.document = doc;
    if (ascii::SameIgnoringCase(w.className, cls::kRichText)) w.role = ++richBoxes == 1 ? Role::Display : Role::Input;
  }
  documents_[name] = doc;
  return doc;
}

Hwnd SimDesktop::OpenRoom(const std::string& name) {
  return OpenDocument(name, cls::kChatRoom);
}

void SimDesktop::CloseDocument(const std::string& name) {
  const auto it = documents_.find(name);
  if (it == documents_.end()) return;
  RemoveWindow(it->second);
  documents_.erase(it);
}

void SimDesktop::BringDocumentToTop(const std::string& name) {
  const Hwnd doc = Document(name);
  if (doc == 0) return;
  auto& siblings = windows_.at(mdi_).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), doc), siblings.end());
  siblings.insert(siblings.begin(), doc);
}

Hwnd SimDesktop::Document(const std::string& name) const {
  const auto it = documents_.find(name);
  return it == documents_.end() ? 0 : it->second;
}

Hwnd SimDesktop::TopDocument() const {
  if (mdi_ == 0) return 0;
  const auto& docs = windows_.at(mdi_).children;
  return docs.empty() ? 0 : docs.front();
}

Hwnd SimDesktop::TopChatRoom() const {
  if (mdi_ == 0) return 0;
  for (const Hwnd doc : windows_.at(mdi_).children) {
    if (InputBoxOf(doc) != 0) return doc;
  }
  return 0;
}

Hwnd SimDesktop::ChildWithRole(Hwnd document, Role role) const {
  const auto it = windows_.find(document);
  if (it == windows_.end()) return 0;
  for (const Hwnd h : it->second.children) {
    if (windows_.at(h).role == role) return h;
  }
  return 0;
}

Hwnd SimDesktop::InputBoxOf(Hwnd document) const { return ChildWithRole(document, Role::Input); }
Hwnd SimDesktop::DisplayOf(Hwnd document) const { return ChildWithRole(document, Role::Display); }

// ---------------------------------------------------------------- hooks

std::unique_ptr<MessageHook> SimDesktop::CreateHook(const std::string& name) { return Program().CreateHook(name); }

void SimDesktop::PutHookFirst(const MessageHook& hook) { Program().PutHookFirst(hook); }

bool SimDesktop::OfClient(Hwnd window) const {
  for (Hwnd w = window; w != 0;) {
    if (w == frame_) return true;
    const auto it = windows_.find(w);
    if (it == windows_.end()) return false;
    w = it->second.parent;
  }
  return false;
}

std::optional<bool> SimDesktop::WriteForEnter(Hwnd window, const char* ansi) {
  return Program().WriteForEnter(window, ansi);
}

std::optional<bool> SimDesktop::ShowMessageForEnter(const std::string& text, const std::string& title) {
  return Program().ShowMessageForEnter(text, title);
}

Hwnd SimDesktop::ControllerWindow() { return Program().ControllerWindow(); }

void SimDesktop::StopProgram() { Program().Stop(); }

void SimDesktop::ContinueProgram() {
  Program().Continue();
  while (Program().Step()) {
  }
}

void SimDesktop::EndProgram() { Program().End(); }

SimProgram& SimDesktop::StartProgram() {
  const auto process = static_cast<std::uint32_t>(kFirstProgramProcess + programs_.size());
  programs_.push_back(std::make_unique<SimProgram>(*this, process));
  return *programs_.back();
}

// The program whose window it is now: a handle that came back belongs to
// whoever made the window that has it.
SimProgram* SimDesktop::ProgramAt(Hwnd controller) {
  SimProgram* program = ProgramOf(ProcessOf(controller));
  return program != nullptr && program->ControllerWindow() == controller ? program : nullptr;
}

SimProgram* SimDesktop::ProgramOf(std::uint32_t process) {
  for (const auto& p : programs_) {
    if (p->Process() == process) return p.get();
  }
  return nullptr;
}

void SimDesktop::Meanwhile(const Pause& pause) {
  const std::int64_t before = now_;
  const std::uint64_t served = served_;
  if (meanwhile) {
    meanwhile(pause);
  } else if (!pause.program->Step()) {
    Pass(pause.deadline);
  }
  // A world that keeps changing nothing lets the wait end.
  idle_ = now_ == before && served_ == served ? idle_ + 1 : 0;
  if (idle_ > 10000) Pass(pause.deadline);
}

// ---------------------------------------------------------------- time

double SimDesktop::Now() { return static_cast<double>(now_) / 1e6; }

void SimDesktop::DoEvents() {
  // Our programs take what waits for them while the client's thread is
  // free; while it waits, Meanwhile moves them.
  if (waiting_ == 0) {
    for (std::size_t i = 0; i < programs_.size(); ++i) {
      while (programs_[i]->Step()) {
      }
    }
  }
  for (std::size_t i = 0; i < programs_.size(); ++i) programs_[i]->TakePosted();
  // One pass: what is due now runs once, earliest first.
  while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
    auto action = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    action();
  }
  RunTimers(nullptr);
}

bool SimDesktop::Runs(const SimProgram* owner) const { return owner == nullptr || owner->Running(); }

void SimDesktop::RunTimersOf(const SimProgram& program) { RunTimers(&program); }

void SimDesktop::RunTimers(const SimProgram* only) {
  std::vector<std::pair<std::int64_t, int>> due;
  for (const auto& [id, t] : timers_) {
    if (t.enabled && !t.running && t.due <= now_ && Runs(t.owner) && (only == nullptr || t.owner == only)) {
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

void SimDesktop::WaitForEvents(double deadline) {
  std::int64_t nextEvent = scheduled_.empty() ? INT64_MAX : scheduled_.begin()->first;
  for (const auto& [id, t] : timers_) {
    if (t.enabled && !t.running && Runs(t.owner)) nextEvent = std::min(nextEvent, t.due);
  }
  if (nextEvent <= now_) return;  // something is pending already
  // Time always moves, so a caller waiting for a deadline gets there.
  now_ = std::max(std::min(nextEvent, Micros(deadline)), now_ + 1);
}

void SimDesktop::Wait(double seconds) {
  const std::int64_t target = now_ + Micros(seconds);
  DoEvents();
  while (now_ < target) {
    WaitForEvents(static_cast<double>(target) / 1e6);
    DoEvents();
  }
}

void SimDesktop::At(double time, std::function<void()> action) { scheduled_.emplace(Micros(time), std::move(action)); }

int SimDesktop::AddTimer(std::function<void()> tick, const SimProgram* owner) {
  const int id = nextTimer_++;
  timers_[id].tick = std::move(tick);
  timers_[id].owner = owner;
  return id;
}

void SimDesktop::Pass(std::int64_t micros) { now_ = std::max(now_, micros); }

void SimDesktop::SetTimer(int id, bool enabled, double intervalSeconds) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  t.interval = std::max<std::int64_t>(1, Micros(intervalSeconds));
  if (enabled && !t.enabled) t.due = now_ + t.interval;
  t.enabled = enabled;
}

bool SimDesktop::TimerEnabled(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second.enabled;
}

void SimDesktop::RemoveTimer(int id) { timers_.erase(id); }

}  // namespace vulser::sim
