// The steps of the chat client, the program's chat operations and hooks,
// time, and what the rooms received.
#include "runner.h"

#include "text/ascii.h"
#include "text/hex.h"
#include "platform/chat_client_classes.h"

#include <cmath>

namespace vulser::scenario {

namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
  return out;
}

}  // namespace

void Runner::AddChatSteps() {
  namespace cls = platform::client_class;
  Stage& d = *stage_;
  Add("client start", Takes::Nothing, 0, [&d](auto&, auto&) { d.StartClient(); });
  Add("client quit", Takes::Nothing, 0, [&d](auto&, auto&) { d.QuitClient(); });
  Add("room open", Takes::Words, 1, [&d](auto& w, auto&) {
    d.OpenDocument(w[0], cls::kChatRoom);
  });
  Add("room front", Takes::Words, 1, [&d](auto& w, auto&) { d.BringDocumentToTop(w[0]); });
  Add("room close", Takes::Words, 1, [&d](auto& w, auto&) { d.CloseDocument(w[0]); });
  Add("doc open", Takes::Text, 0, [&d](auto&, const std::string& text) {
    // NAME, then the classes of its children, if any (a mail window has none
    // that the client's chat rooms have).
    auto words = ascii::Words(text);
    if (words.empty() || words[0].empty()) throw BadStep{"doc open needs a name"};
    const std::string name = words[0];
    words.erase(words.begin());
    d.OpenDocument(name, words.empty() ? std::vector<std::string>{cls::kEdit, cls::kButton} : words);
  });
  Add("doc front", Takes::Words, 1, [&d](auto& w, auto&) { d.BringDocumentToTop(w[0]); });
  Add("doc close", Takes::Words, 1, [&d](auto& w, auto&) { d.CloseDocument(w[0]); });

  // The user's own typing goes into the top document's input box, if it has one.
  Add("box type", Takes::Text, 0, [&d](auto&, const std::string& text) { d.Type(d.Windows().ToAnsi(text)); });
  Add("box enter", Takes::Nothing, 0, [&d](auto&, auto&) { d.Type("\r"); });
  Add("box set", Takes::Text, 0, [&d](auto&, const std::string& text) { d.SetBox(d.Windows().ToAnsi(text)); });
  Add("box overreport", Takes::Words, 1,
      [this, &d](auto& w, auto&) { d.OverReport(Integer(w[0], 0, 1 << 20)); });
  Add("send", Takes::Text, 0, [this](auto&, const std::string& text) { chat_.SendChatLine(text); });
  Add("clear", Takes::Nothing, 0, [this](auto&, auto&) { chat_.ClearChatDisplay(); });

  Add("attach", Takes::Words, 1, [this](auto& w, auto&) {
    HookNamed(w[0]).Attach(chat_.FindTopRoomBox());
  });
  Add("detach", Takes::Words, 1, [this](auto& w, auto&) { HookNamed(w[0]).Detach(); });
  Add("hook order", Takes::Words, 1, [this](auto& w, auto&) {
    NeedsSimulation();
    desktop_.FirstProgram().Hooks().PutFirst(HookNamed(w[0]));
  });

  Add("wait", Takes::Words, 1, [this, &d](auto& w, auto&) {
    d.Wait(Seconds(w[0]));
  });
  Add("after", Takes::Text, 0, [this, &d](auto&, const std::string& text) {
    // after SECONDS STEP: the step runs when that much time has passed, even
    // in the middle of another step's pause.
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) throw BadStep{"after SECONDS STEP"};
    const double seconds = Seconds(text.substr(0, blank));
    const std::string step = text.substr(blank + 1);
    d.After(seconds, [this, step] {
      laterSteps_.push_back(step);
      RunLaterSteps();
    });
  });

  const auto decoded = [&d](const std::string& bytes) { return d.Windows().FromAnsi(bytes); };
  Add("expect lines", Takes::Words, 1, [this, &d](auto& w, auto&) {
    Expect(w[0], std::to_string(d.Received().size()));
  });
  Add("expect sent", Takes::Text, 0, [this, &d, decoded](auto&, const std::string& text) {
    const auto received = d.Received();
    Expect(text, received.empty() ? "(no line)" : decoded(received.back()));
  });
  Add("expect bytes", Takes::Words, 1, [this, &d](auto& w, auto&) {
    const auto received = d.Received();
    Expect(w[0], received.empty() ? "(no line)" : Hex(received.back()));
  });
  Add("expect box", Takes::Text, 0,
      [this, &d, decoded](auto&, const std::string& text) { Expect(text, decoded(d.BoxText())); });
  Add("expect display", Takes::Text, 0,
      [this, &d, decoded](auto&, const std::string& text) { Expect(text, decoded(d.DisplayText())); });
  Add("expect reports", Takes::Words, 2, [this](auto& w, auto&) {
    HookNamed(w[0]);
    Expect(w[1], std::to_string(reports_[w[0]]));
  });
  Add("expect clock", Takes::Words, 1, [this](auto& w, auto&) {
    NeedsSimulation();
    // Simulated seconds since the file began, to the millisecond.
    const auto millis = [](double s) { return std::to_string(std::llround(s * 1000)); };
    Expect(millis(Seconds(w[0])) + " ms", millis(stage_->Events().Now()) + " ms");
  });
}

}  // namespace vulser::scenario
