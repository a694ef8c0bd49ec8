// The steps of saved fades and the dialogs against the real program: its
// name prompts answered and its message boxes read from outside, and the
// store, which is the registry, read and written as any tool would.
#include "real_app.h"
#include "runner.h"

#include "platform/win32/win32_store.h"
#include "ui/layout.h"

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

void Runner::AddRealStoreSteps() {
  Add("store set", Takes::Text, 0, [](auto&, const std::string& text) {
    const auto p = SplitFields(text, 2);
    win32::Win32Store().Put(ui::kFadeStoreApp, p[2], p[0], p[1]);
  });
  Add("store drop", Takes::Text, 0, [](auto&, const std::string& text) {
    const auto p = SplitFields(text, 1);
    win32::Win32Store().Drop(ui::kFadeStoreApp, p[1], p[0]);
  });
  Add("expect stored", Takes::Text, 0, [this](auto&, const std::string& text) {
    NeedKnownColours();
    const auto p = SplitFields(text, 2);
    Expect(p[1], win32::Win32Store().Find(ui::kFadeStoreApp, p[2], p[0]).value_or("-"));
  });
}

}  // namespace vulser::scenario
