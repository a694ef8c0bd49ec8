#include "sim/sim_client.h"

#include "platform/chat_client_classes.h"
#include "sim/cp1252.h"
#include "sim/sim_desktop.h"
#include "text/ascii.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vulser::sim {

namespace cls = platform::client_class;

SimClient::SimClient(SimDesktop& desktop) : desktop_(desktop), windows_(desktop.windows) {
  engine_.port().d = &desktop;
}

// ---------------------------------------------------------------- windows

void SimClient::Start() {
  if (frame_ != 0) return;
  frame_ = windows_.Add(0, cls::kFrame);
  mdi_ = windows_.Add(frame_, cls::kMdiClient);
}

void SimClient::Quit() {
  windows_.Remove(frame_);
  frame_ = mdi_ = 0;
  documents_.clear();
}

Hwnd SimClient::OpenDocument(const std::string& name, const std::vector<std::string>& childClasses) {
  if (mdi_ == 0) return 0;
  CloseDocument(name);
  const Hwnd doc = windows_.Add(mdi_, cls::kChild);
  // Children are made bottom first, so that they end up in the order given.
  for (auto it = childClasses.rbegin(); it != childClasses.rend(); ++it) windows_.Add(doc, *it);
  int richBoxes = 0;
  for (const Hwnd h : windows_.Children(doc)) {
    if (ascii::SameIgnoringCase(windows_.ClassOf(h), cls::kRichText)) {
      boxes_[h] = {++richBoxes == 1 ? Role::Display : Role::Input, doc};
    }
  }
  documents_[name] = doc;
  return doc;
}

Hwnd SimClient::OpenRoom(const std::string& name) { return OpenDocument(name, cls::kChatRoom); }

void SimClient::CloseDocument(const std::string& name) {
  const auto it = documents_.find(name);
  if (it == documents_.end()) return;
  windows_.Remove(it->second);
  documents_.erase(it);
}

void SimClient::BringDocumentToTop(const std::string& name) { windows_.ToTop(Document(name)); }

Hwnd SimClient::Document(const std::string& name) const {
  const auto it = documents_.find(name);
  return it == documents_.end() ? 0 : it->second;
}

Hwnd SimClient::TopDocument() const {
  const auto& docs = windows_.Children(mdi_);
  return mdi_ == 0 || docs.empty() ? 0 : docs.front();
}

Hwnd SimClient::TopChatRoom() const {
  if (mdi_ == 0) return 0;
  for (const Hwnd doc : windows_.Children(mdi_)) {
    if (RoomBoxOf(doc) != 0) return doc;
  }
  return 0;
}

Hwnd SimClient::ChildWithRole(Hwnd document, Role role) const {
  for (const Hwnd h : windows_.Children(document)) {
    const auto it = boxes_.find(h);
    if (it != boxes_.end() && it->second.role == role) return h;
  }
  return 0;
}

Hwnd SimClient::RoomBoxOf(Hwnd document) const { return ChildWithRole(document, Role::Input); }
Hwnd SimClient::DisplayOf(Hwnd document) const { return ChildWithRole(document, Role::Display); }

bool SimClient::Owns(Hwnd window) const {
  for (Hwnd w = window; w != 0 && windows_.IsWindow(w); w = windows_.Parent(w)) {
    if (w == frame_) return true;
  }
  return false;
}

void SimClient::SetOverReport(Hwnd box, int extra) {
  if (const auto it = boxes_.find(box); it != boxes_.end()) it->second.overReport = extra;
}

std::intptr_t SimClient::Dispatch(Hwnd window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!windows_.IsWindow(window)) return 0;
  switch (message) {
    case platform::kWmSetText:
      windows_.SetText(window, reinterpret_cast<const char*>(lParam));
      return 1;
    case platform::kWmGetTextLength: {
      const auto it = boxes_.find(window);
      return static_cast<std::intptr_t>(windows_.Text(window).size()) + (it != boxes_.end() ? it->second.overReport : 0);
    }
    case platform::kWmGetText: {
      if (wParam == 0) return 0;
      const std::string text = windows_.Text(window);
      const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      char* buffer = reinterpret_cast<char*>(lParam);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
      return static_cast<std::intptr_t>(n);
    }
    case platform::kWmChar:
      HandleChar(window, static_cast<std::uint32_t>(wParam));
      return 0;
    default:
      return 0;
  }
}

// A key through our subclass, where it is on the box; then the client's own
// handling of it.
void SimClient::HandleChar(Hwnd box, std::uint32_t ch) {
  auto* record = Subclassed(box) ? engine_.Find(box) : nullptr;
  if (record == nullptr) return TypedChar(box, ch);
  const std::uint64_t made = windows_.Made(box);
  engine_.Deliver(*record, ch == ascii::kEnterChar ? enter::Message::kEnter : enter::Message::kOther,
                  [this, box, ch, made] {
                    if (windows_.Made(box) != made) ++keysToGoneBoxes_;
                    TypedChar(box, ch);
                  });
}

void SimClient::TypedChar(Hwnd box, std::uint32_t ch) {
  const auto it = boxes_.find(box);
  if (!windows_.IsWindow(box) || it == boxes_.end() || it->second.role != Role::Input) return;
  std::string text = windows_.Text(box);
  if (ch == ascii::kEnterChar) {
    if (text.empty()) return;  // the client sends no empty line
    windows_.SetText(box, "");
    received_.push_back(text);
    std::string name;
    for (const auto& [n, h] : documents_) {
      if (h == it->second.document) name = n;
    }
    if (const Hwnd display = DisplayOf(it->second.document); display != 0) {
      windows_.SetText(display, windows_.Text(display) + text + "\n");
    }
    desktop_.Note("room " + name + " received: " + Cp1252ToUtf8(text));
  } else if (ch == 8) {
    if (!text.empty()) text.pop_back();
    windows_.SetText(box, text);
  } else if (ch >= 32 && ch <= 255) {
    windows_.SetText(box, text + static_cast<char>(ch));
  }
}

// ---------------------------------------------------------------- its thread

// Our programs' requests and strangers' alike reach our engine through the
// client's thread, which serves them even while it waits.
bool SimClient::Watch(Hwnd box, Hwnd controller, std::uint32_t process, std::uint32_t number) {
  ++served_;
  return Owns(box) && engine_.Watch(box, controller, process, number);
}

void SimClient::Unwatch(Hwnd box, Hwnd controller, std::uint32_t number) {
  ++served_;
  engine_.Unwatch(box, controller, number);
}

// Asked through the box: only our subclass on it answers.
bool SimClient::Watching(Hwnd box, Hwnd controller) {
  ++served_;
  return Subclassed(box) && engine_.Watching(box, controller);
}

bool SimClient::Tell(Hwnd box, Hwnd controller, const enter::Secret& secret, std::uint64_t serial,
                     const enter::BoxState& state) {
  ++served_;
  return Owns(box) && engine_.Tell(box, controller, secret, serial, state);
}

bool SimClient::Claim(std::uint64_t token) {
  ++served_;
  return engine_.Claim(token);
}

bool SimClient::Done(std::uint64_t token) {
  ++served_;
  return engine_.Done(token);
}

bool SimClient::Write(std::uint64_t token, Hwnd window, const char* ansi) {
  ++served_;
  return engine_.Write(token, window, ansi);
}

bool SimClient::ShowMessage(std::uint64_t token, const std::function<void()>& show) {
  ++served_;
  const auto* outer = std::exchange(showing_, &show);
  const bool shown = engine_.ShowMessage(token, L"", L"");
  showing_ = outer;
  return shown;
}

bool SimClient::Thawed(std::uint64_t token) {
  ++served_;
  return engine_.Thawed(token);
}

void SimClient::SendLastMessage(Hwnd box) {
  if (!Subclassed(box)) return;
  if (auto* record = engine_.Find(box); record != nullptr) engine_.Deliver(*record, enter::Message::kOther, [] {});
}

void SimClient::Goes(Hwnd window) {
  SendLastMessage(window);
  subclassed_.erase(window);
  boxes_.erase(window);
}

void SimClient::WaitedOnAnEnded(unsigned waitMs) {
  SimClock& clock = desktop_.clock;
  goneInARow_ = goneAt_ == clock.Micros() ? goneInARow_ + 1 : 0;
  goneAt_ = clock.Micros();
  if (goneInARow_ > 1000) {
    ++spins_;
    clock.Pass(clock.Micros() + std::int64_t{waitMs} * 1000);
  }
}

void SimClient::ShowingMessage() const {
  if (showing_ != nullptr) (*showing_)();
}

}  // namespace vulser::sim
