#include "platform/sim/sim_desktop.h"

#include "fade/ascii.h"
#include "platform/chat_client_classes.h"
#include "platform/inclient/enter_engine.h"
#include "platform/sim/cp1252.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vulser::sim {

using namespace platform;
namespace cls = platform::client_class;
using inclient::Window;

namespace {

std::int64_t Micros(double seconds) { return static_cast<std::int64_t>(std::ceil(seconds * 1e6 - 1e-6)); }

}  // namespace

// What our engine inside the chat client needs, on this desktop: the
// client's windows, our program's process and its controller, and the
// simulated clock.
struct ClientPort {
  SimDesktop* d = nullptr;

  struct Handles {};
  struct BoxData {};
  using Watcher = inclient::Watcher<Handles>;
  class Text {
   public:
    explicit Text(ClientPort&) {}
    std::string_view View() const { return text_; }
    char* Reserve(std::size_t bytes) {
      text_.assign(bytes, '\0');
      return text_.data();
    }
    std::string& Value() { return text_; }

   private:
    std::string text_;
  };

  // Drawn at random in the client: here a sequence nobody can count on.
  bool DrawSecret(inclient::Secret& secret) {
    secret = {random(), random()};
    return true;
  }
  bool DrawToken(std::uint64_t& token) {
    token = random();
    return true;
  }
  bool Ours(Window controller, std::uint32_t process) const {
    return controller == d->controller_window_ && process == kProgramProcess && d->program_ != SimDesktop::Program::kEnded;
  }
  bool Confirm(Window controller, Window box, std::uint32_t number, const inclient::Secret& secret) {
    return controller == d->controller_window_ && d->program_ == SimDesktop::Program::kRunning &&
           d->controller_.Confirm(static_cast<Hwnd>(box), number, secret);
  }
  bool OpenWatcher(Window controller, std::uint32_t process, Handles&) { return Ours(controller, process); }
  void CloseWatcher(Handles&) {}
  bool OwnerGone(const Handles&) { return d->program_ == SimDesktop::Program::kEnded; }
  bool Subclass(Window box, BoxData&) {
    const auto it = d->windows_.find(static_cast<Hwnd>(box));
    if (it == d->windows_.end()) return false;
    it->second.subclassed = true;
    return true;
  }
  bool StillSubclassed(Window box, const BoxData&) {
    const auto it = d->windows_.find(static_cast<Hwnd>(box));
    return it != d->windows_.end() && it->second.subclassed;
  }
  bool IsWindow(Window window) { return d->IsWindow(static_cast<Hwnd>(window)); }
  char FirstChar(Window box) {
    const std::string text = d->Text(static_cast<Hwnd>(box));
    return text.empty() ? '\0' : text[0];
  }
  inclient::ReadResult ReadBox(Window box, Text& out) {
    const std::string bytes = d->Text(static_cast<Hwnd>(box));
    if (bytes.size() > inclient::kMaxFadedLine) return inclient::ReadResult::kTooLong;
    out.Value() = Cp1252ToUtf8(bytes);
    return inclient::ReadResult::kRead;
  }
  void WriteBox(Window box, std::string_view utf8) { d->SetText(static_cast<Hwnd>(box), Utf8ToCp1252(utf8)); }
  bool OwnWindow(Window window) { return d->OfClient(static_cast<Hwnd>(window)); }
  void SetText(Window window, const char* ansi) { d->SetText(static_cast<Hwnd>(window), ansi); }

  // Our program, unless stopped or ended, takes the report at once, and
  // runs its handlers while the client waits for their end.
  inclient::Answer SendReport(const Watcher&, std::uint64_t token, Window box, unsigned waitMs) {
    if (d->program_ == SimDesktop::Program::kEnded) return inclient::Answer::kNoAnswer;
    if (d->program_ == SimDesktop::Program::kStopped) {
      d->now_ += std::int64_t{waitMs} * 1000;
      return inclient::Answer::kNoAnswer;
    }
    return d->TakeReport(static_cast<Hwnd>(box), token) ? inclient::Answer::kTaken : inclient::Answer::kRefused;
  }
  inclient::WaitStep Wait(const Watcher&, unsigned waitMs) {
    if (d->program_ == SimDesktop::Program::kRunning && d->RunTakenReport()) return inclient::WaitStep::kServed;
    if (d->program_ == SimDesktop::Program::kEnded) return inclient::WaitStep::kGone;
    d->now_ += std::int64_t{waitMs} * 1000;
    return inclient::WaitStep::kTimeout;
  }
  // A program stopped for five seconds counts as hung, as Windows counts it.
  bool Hung(const Watcher&) {
    return d->program_ == SimDesktop::Program::kStopped && d->now_ - d->stoppedAt_ >= 5'000'000;
  }
  bool Probe(const Watcher&, unsigned waitMs) {
    if (d->program_ == SimDesktop::Program::kRunning) return true;
    if (d->program_ == SimDesktop::Program::kStopped) d->now_ += std::int64_t{waitMs} * 1000;
    return false;
  }
  void PostFaded(const Watcher&, Window box) {
    SimDesktop* desktop = d;
    const auto window = static_cast<Hwnd>(box);
    d->posted_.push_back([desktop, window] { desktop->controller_.OnFadedInPlace(window); });
  }
  std::uint32_t Now() { return static_cast<std::uint32_t>(d->now_ / 1000); }
  void ShowMessage(Window, const wchar_t*, const wchar_t*) {
    if (d->showing_ != nullptr) (*d->showing_)();
  }
  void Trace(const char* event) {
    if (d->trace) d->trace(event);
  }

  static constexpr std::uint32_t kProgramProcess = 4242;
  std::mt19937_64 random{0x7665727365ULL};
};

class SimDesktop::Client {
 public:
  explicit Client(SimDesktop& desktop) { engine.port().d = &desktop; }
  inclient::EnterEngine<ClientPort> engine;
};

// Handles are wide on purpose: anything that squeezes one into 32 bits breaks.
SimDesktop::SimDesktop()
    : nextHandle_((Hwnd{1} << (sizeof(Hwnd) * 8 - 16)) + 0x10010), client_(std::make_unique<Client>(*this)) {
  AddWindow(0, "#32769");  // the desktop window, found by its class
  controller_window_ = AddWindow(0, "tovrek-vulser.hook");
}

SimDesktop::~SimDesktop() = default;

// ---------------------------------------------------------------- windows

std::vector<Hwnd>& SimDesktop::SiblingsOf(Hwnd parent) {
  return parent == 0 ? topLevel_ : windows_.at(parent).children;
}

Hwnd SimDesktop::AddWindow(Hwnd parent, std::string className) {
  const Hwnd h = nextHandle_;
  nextHandle_ += 4;
  Window& w = windows_[h];
  w.parent = parent;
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
  windows_.erase(window);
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

std::intptr_t SimDesktop::SendMessageA(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  Window& w = it->second;
  switch (message) {
    case kWmSetText:
      // While our handlers run for a report, what they write into the
      // client goes through our engine there, with the report's token.
      if (controller_.Reporting() != 0 && OfClient(window)) {
        return client_->engine.Write(controller_.ReportToken(), window, reinterpret_cast<const char*>(lParam)) ? 1 : 0;
      }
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

void SimDesktop::HandleChar(Hwnd box, std::uint32_t ch) {
  auto* record = windows_.at(box).subclassed ? client_->engine.Find(box) : nullptr;
  if (record == nullptr) return ClientChar(box, ch);
  client_->engine.Deliver(*record, ch == 13 ? inclient::Message::kEnter : inclient::Message::kOther,
                          [this, box, ch] { ClientChar(box, ch); });
}

// The client's own handling of a character in one of its boxes.
void SimDesktop::ClientChar(Hwnd box, std::uint32_t ch) {
  const auto it = windows_.find(box);
  if (it == windows_.end() || it->second.role != Role::Input) return;
  Window& w = it->second;
  if (ch == 13) {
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
    Window& w = windows_.at(h);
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

std::unique_ptr<MessageHook> SimDesktop::CreateHook(const std::string& name) { return controller_.CreateHook(name); }

void SimDesktop::PutHookFirst(const MessageHook& hook) { controller_.PutFirst(hook); }

bool SimDesktop::OfClient(Hwnd window) const {
  for (Hwnd w = window; w != 0;) {
    if (w == frame_) return true;
    const auto it = windows_.find(w);
    if (it == windows_.end()) return false;
    w = it->second.parent;
  }
  return false;
}

// Our program asks the client's engine directly, as the DLL's service
// window would be asked: only for a window of the client.
bool SimDesktop::Watch(Hwnd box, std::uint32_t number) {
  if (!OfClient(box) || program_ == Program::kEnded) return false;
  return client_->engine.Watch(box, controller_window_, ClientPort::kProgramProcess, number);
}

void SimDesktop::Unwatch(Hwnd box, std::uint32_t number) { client_->engine.Unwatch(box, controller_window_, number); }

// Asked through the box: only our subclass on it answers.
bool SimDesktop::StillWatched(Hwnd box) {
  const auto it = windows_.find(box);
  return it == windows_.end() || (it->second.subclassed && client_->engine.Watching(box, controller_window_));
}

void SimDesktop::AddOnPutsBackWhatItFound(Hwnd box) {
  const auto it = windows_.find(box);
  if (it != windows_.end()) it->second.subclassed = false;
}

bool SimDesktop::DrawNumber(std::uint32_t& number) {
  number = static_cast<std::uint32_t>(numbers_());
  return true;
}

void SimDesktop::ShowMessage(const std::function<void()>& show) {
  if (controller_.Reporting() == 0) return show();
  const auto* outer = std::exchange(showing_, &show);
  client_->engine.ShowMessage(controller_.ReportToken(), L"", L"");
  showing_ = outer;
}

bool SimDesktop::Tell(Hwnd box, const inclient::Secret& secret, std::uint64_t serial, const inclient::BoxState& state) {
  return OfClient(box) && client_->engine.Tell(box, controller_window_, secret, serial, state);
}

// Our program, sent a report, claims it from the client, as a report that
// did not come from our engine there, or came too late, is never run.
bool SimDesktop::TakeReport(Hwnd box, std::uint64_t token) {
  if (!OfClient(box) || !client_->engine.Claim(token)) return false;
  taken_.push_back({box, token});
  return true;
}

bool SimDesktop::RunTakenReport() {
  if (taken_.empty()) return false;
  const auto [box, token] = taken_.back();
  taken_.pop_back();
  controller_.OnReport(box, token);
  client_->engine.Done(token);
  return true;
}

void SimDesktop::SendLastMessage(Hwnd window) {
  const auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.subclassed) return;
  if (auto* record = client_->engine.Find(window); record != nullptr) {
    client_->engine.Deliver(*record, inclient::Message::kOther, [] {});
  }
}

bool SimDesktop::StrangerWatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  if (!OfClient(box)) return false;
  // The process that owns the window named, as the client finds it.
  const std::uint32_t process = controller == controller_window_ ? ClientPort::kProgramProcess : 7;
  return client_->engine.Watch(box, controller, process, number);
}

void SimDesktop::StrangerUnwatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  client_->engine.Unwatch(box, controller, number);
}

bool SimDesktop::StrangerWrite(std::uint64_t token, Hwnd window, const std::string& ansi) {
  return client_->engine.Write(token, window, ansi.c_str());
}

bool SimDesktop::StrangerShowMessage(std::uint64_t token) {
  const std::function<void()> show = [this] { Note("a stranger's message box"); };
  const auto* outer = std::exchange(showing_, &show);
  const bool shown = client_->engine.ShowMessage(token, L"", L"");
  showing_ = outer;
  return shown;
}

bool SimDesktop::StrangerTell(Hwnd box, const inclient::Secret& secret, const inclient::BoxState& state) {
  return client_->engine.Tell(box, controller_window_, secret, UINT64_MAX, state);
}

bool SimDesktop::StrangerClaim(std::uint64_t token) {
  return client_->engine.Claim(token) || client_->engine.Done(token);
}

bool SimDesktop::StrangerReport(Hwnd box, std::uint64_t token) {
  if (program_ != Program::kRunning || !TakeReport(box, token)) return false;
  RunTakenReport();
  return true;
}

void SimDesktop::StopProgram() {
  if (program_ != Program::kRunning) return;
  program_ = Program::kStopped;
  stoppedAt_ = now_;
}

void SimDesktop::ContinueProgram() {
  if (program_ == Program::kStopped) program_ = Program::kRunning;
}

void SimDesktop::EndProgram() {
  program_ = Program::kEnded;
  posted_.clear();
}

// What the client posted to our program reaches it when its loop runs.
void SimDesktop::DeliverPosted() {
  if (program_ != Program::kRunning) return;
  auto posted = std::move(posted_);
  posted_.clear();
  for (auto& message : posted) message();
}

// ---------------------------------------------------------------- time

double SimDesktop::Now() { return static_cast<double>(now_) / 1e6; }

void SimDesktop::DoEvents() {
  DeliverPosted();
  // One pass: what is due now runs once, earliest first.
  while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
    auto action = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    action();
  }
  std::vector<std::pair<std::int64_t, int>> due;
  for (const auto& [id, t] : timers_) {
    if (t.enabled && !t.running && t.due <= now_) due.emplace_back(t.due, id);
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
    if (t.enabled && !t.running) nextEvent = std::min(nextEvent, t.due);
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

int SimDesktop::AddTimer(std::function<void()> tick) {
  const int id = nextTimer_++;
  timers_[id].tick = std::move(tick);
  return id;
}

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
