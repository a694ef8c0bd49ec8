// The dialog steps against the real program: its name prompts answered and
// its message boxes read from outside.
#include "real-desktop/real_app.h"
#include "runner.h"

namespace vulser::scenario {

void Runner::AddRealDialogSteps() {
  real::RealApp& a = *realApp_;
  Add("answer", Takes::Text, 0, [&a](auto&, const std::string& text) { a.answers.push_back(text); });
  Add("answer-cancel", Takes::Nothing, 0, [&a](auto&, auto&) { a.answers.push_back(""); });
  Add("msgbox wait", Takes::Words, 1, [this, &a](auto& w, auto&) {
    a.messageWaitMs = static_cast<unsigned long>(Seconds(w[0]) * 1000);
  });
  Add("expect msgbox", Takes::Text, 0, [this, &a](auto&, const std::string& text) {
    Expect(text, a.messages.empty() ? "(no message box)" : a.messages.back());
  });
  Add("expect msgboxes", Takes::Words, 1,
      [this, &a](auto& w, auto&) { Expect(w[0], std::to_string(a.messages.size())); });
}

}  // namespace vulser::scenario
