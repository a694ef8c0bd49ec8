// The steps of saved fades and the dialogs: the name prompt's answers, the
// message boxes and the settings store.
#include "runner.h"

#include "ui/layout.h"

namespace vulser::scenario {

std::vector<std::string> SplitFields(const std::string& text, std::size_t fields) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < fields; ++i) {
    const std::size_t blank = text.find(' ', start);
    parts.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    start = blank == std::string::npos ? text.size() : blank + 1;
  }
  parts.push_back(text.substr(std::min(start, text.size())));
  if (parts[0].empty()) throw BadStep{"a key is needed"};
  return parts;
}

void Runner::AddStoreSteps() {
  Add("answer", Takes::Text, 0, [this](auto&, const std::string& text) { toolkit_.Answer(text); });
  Add("answer-cancel", Takes::Nothing, 0, [this](auto&, auto&) { toolkit_.Answer(""); });
  Add("msgbox wait", Takes::Words, 1, [this](auto& w, auto&) {
    const double seconds = Seconds(w[0]);
    toolkit_.whileMessageShown = [this, seconds] { stage_->Wait(seconds); };
  });
  Add("expect msgbox", Takes::Text, 0, [this](auto&, const std::string& text) {
    Expect(text, toolkit_.Messages().empty() ? "(no message box)" : toolkit_.Messages().back());
  });
  Add("expect msgboxes", Takes::Words, 1,
      [this](auto& w, auto&) { Expect(w[0], std::to_string(toolkit_.Messages().size())); });

  // The toolbar's store: in memory, or the registry the real program keeps
  // its fades in.
  Add("store set", Takes::Text, 0, [this](auto&, const std::string& text) {
    const auto p = SplitFields(text, 2);
    StepStore().Put(ui::kFadeStoreApp, p[2], p[0], p[1]);
  });
  Add("store drop", Takes::Text, 0, [this](auto&, const std::string& text) {
    const auto p = SplitFields(text, 1);
    StepStore().Drop(ui::kFadeStoreApp, p[1], p[0]);
  });
  Add("expect stored", Takes::Text, 0, [this](auto&, const std::string& text) {
    NeedKnownColours();
    const auto p = SplitFields(text, 2);
    Expect(p[1], StepStore().Find(ui::kFadeStoreApp, p[2], p[0]).value_or("-"));
  });
}

}  // namespace vulser::scenario
