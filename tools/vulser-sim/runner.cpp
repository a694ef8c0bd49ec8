#include "runner.h"

#include "real_app.h"

#include "fade/utf8.h"
#include "hooks/chat_hooks.h"
#include "ui/layout.h"

#include <charconv>
#include <utility>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace vulser::scenario {

namespace {

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace

namespace {

std::unique_ptr<Stage> MakeStage(sim::SimDesktop& desktop, const std::string& standin) {
  if (standin.empty()) return MakeSimStage(desktop);
#ifdef _WIN32
  return MakeRealStage(desktop, standin);
#else
  throw BadStep{"real windows exist only in the Windows build"};
#endif
}

}  // namespace

Runner::Runner(std::ostream& transcript, std::string hookFirst, const std::string& standin, const std::string& app)
    : out_(transcript),
      stage_(MakeStage(desktop_, standin)),
      chat_(stage_->Windows(), stage_->Events()),
      hookFirst_(std::move(hookFirst)) {
  desktop_.log = [this](const std::string& line) { out_ << "  " << line << "\n"; };
  for (const char* name : {"SubClass1", "SubClass2"}) {
    auto hook = stage_->Hooks().CreateHook(name);
    hook->OnMessage = [this, name = std::string(name)](std::uint32_t wParam) {
      ++reports_[name];
      out_ << "  " << name << " reported " << wParam << "\n";
    };
    hooks_[name] = std::move(hook);
  }
  AddChatSteps();
  AddToolbarSteps();
  AddStoreSteps();
  if (!app.empty()) {
    if (standin.empty()) throw BadStep{"the real program needs the stand-in client"};
#ifdef _WIN32
    AddRealAppSteps(app);
#endif
  }
  if (!hookFirst_.empty()) {
    if (!stage_->Simulated()) throw BadStep{"the hook order is set on the in-memory desktop only"};
    desktop_.PutHookFirst(HookNamed(hookFirst_));
  }
}

Runner::~Runner() = default;

void Runner::Add(const std::string& key, Takes takes, std::size_t words, Handler run) {
  commands_[key] = Command{takes, words, std::move(run)};
}

void Runner::NeedsSimulation() {
  if (!stage_->Simulated()) throw Unplayable{"real windows cannot do this"};
}

void Runner::Step(const std::string& line) {
  // The longest command that the line begins with, followed by a blank or
  // the end of the line.
  const Command* command = nullptr;
  std::size_t keyLength = 0;
  for (const auto& [key, c] : commands_) {
    if (line.compare(0, key.size(), key) == 0 && (line.size() == key.size() || line[key.size()] == ' ') &&
        key.size() >= keyLength) {
      command = &c;
      keyLength = key.size();
    }
  }
  if (command == nullptr) throw BadStep{"unknown step"};
  const std::string rest = line.size() > keyLength ? line.substr(keyLength + 1) : std::string();
  std::vector<std::string> words;
  std::string text;
  switch (command->takes) {
    case Takes::Nothing:
      if (line.size() != keyLength) throw BadStep{"nothing may follow this step"};
      break;
    case Takes::Words:
      if (line.size() > keyLength) words = SplitWords(rest);
      if (words.size() != command->words) {
        throw BadStep{"expected " + std::to_string(command->words) + " word(s) after the step"};
      }
      for (const auto& w : words) {
        if (w.empty()) throw BadStep{"words are separated by single blanks"};
      }
      break;
    case Takes::Text:
      text = Unescape(rest);
      break;
  }
  const double before = stage_->Events().Now();
  try {
    command->run(words, text);
  } catch (const Unplayable& unplayable) {
    out_ << "  (skipped: " << unplayable.why << ")\n";
    skipped_.push_back(line);
    return;
  }
  if (const double passed = stage_->Events().Now() - before; passed > 0 && stage_->Simulated()) {
    out_ << "  (" << std::llround(passed * 1000) << " ms passed)\n";
  }
  // A step run by `after` in the middle of this one fails this one.
  if (later_) std::rethrow_exception(std::exchange(later_, nullptr));
}

std::string Runner::Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) throw BadStep{"a lone \\ at the end of the line"};
    switch (text[i]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case 'u': {
        unsigned cp = 0;
        const auto digits = text.substr(i + 1, 4);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, 16);
        if (digits.size() != 4 || ec != std::errc() || end != digits.data() + 4) {
          throw BadStep{"\\u needs four hex digits"};
        }
        utf8::Append(cp, out);
        i += 4;
        break;
      }
      default: throw BadStep{std::string("unknown escape \\") + text[i]};
    }
  }
  return out;
}

platform::MessageHook& Runner::HookNamed(const std::string& name) {
  // Once the toolbar runs, the names are its own hook objects.
  if (app_ && name == "SubClass1") return app_->SubClass1();
  if (app_ && name == "SubClass2") return app_->SubClass2();
  const auto it = hooks_.find(name);
  if (it == hooks_.end()) throw BadStep{"no hook called " + name};
  return *it->second;
}

void Runner::Expect(const std::string& expected, const std::string& actual) {
  if (expected != actual) throw Mismatch{expected, actual};
}

void Runner::RunLaterSteps() {
  // A later step that lets time pass may bring the next one due: that one
  // waits in the queue instead of running inside it, so thousands of them
  // never pile up on the stack.
  if (runningLater_) return;
  runningLater_ = true;
  while (!laterSteps_.empty()) {
    const std::string step = std::move(laterSteps_.front());
    laterSteps_.pop_front();
    out_ << "> (later) " << step << "\n";
    try {
      Step(step);
    } catch (...) {
      if (!later_) later_ = std::current_exception();
    }
  }
  runningLater_ = false;
}

double Runner::Seconds(const std::string& word) {
  const double seconds = Number(word);
  // A year is far more than any scenario needs, and keeps the clock exact.
  if (seconds < 0) throw BadStep{"time does not run backwards"};
  if (seconds > 365 * 86400.0) throw BadStep{"more than a year: " + word};
  return seconds;
}

int Runner::Integer(const std::string& word, long long lowest, long long highest) {
  const double value = Number(word);
  if (value != std::floor(value) || value < static_cast<double>(lowest) || value > static_cast<double>(highest)) {
    throw BadStep{"not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ": " + word};
  }
  return static_cast<int>(value);
}

double Runner::Number(const std::string& word) {
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value)) {
    throw BadStep{"not a number: " + word};
  }
  return value;
}

void Runner::AddChatSteps() {
  Stage& d = *stage_;
  Add("client start", Takes::Nothing, 0, [&d](auto&, auto&) { d.StartClient(); });
  Add("client quit", Takes::Nothing, 0, [&d](auto&, auto&) { d.QuitClient(); });
  Add("room open", Takes::Words, 1, [&d](auto& w, auto&) {
    d.OpenDocument(w[0], {"RICHCNTL", "RICHCNTL", "_AOL_Listbox", "_AOL_Icon"});
  });
  Add("room front", Takes::Words, 1, [&d](auto& w, auto&) { d.BringDocumentToTop(w[0]); });
  Add("room close", Takes::Words, 1, [&d](auto& w, auto&) { d.CloseDocument(w[0]); });
  Add("doc open", Takes::Text, 0, [&d](auto&, const std::string& text) {
    // NAME, then the classes of its children, if any (a mail window has none
    // that the client's chat rooms have).
    auto words = SplitWords(text);
    if (words.empty() || words[0].empty()) throw BadStep{"doc open needs a name"};
    const std::string name = words[0];
    words.erase(words.begin());
    d.OpenDocument(name, words.empty() ? std::vector<std::string>{"_AOL_Edit", "_AOL_Button"} : words);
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
    HookNamed(w[0]).Attach(chat_.FindChatInputBox(chat_.FindChatRoom()));
  });
  Add("detach", Takes::Words, 1, [this](auto& w, auto&) { HookNamed(w[0]).Detach(); });
  Add("hook order", Takes::Words, 1, [this](auto& w, auto&) {
    NeedsSimulation();
    desktop_.PutHookFirst(HookNamed(w[0]));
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

std::string ColourText(Colour c) { return HtmlColourText(ColourToRgb(c)); }

Colour ParseColour(const std::string& word) {
  if (word.size() != 6 || word.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    throw BadStep{"not a colour RRGGBB: " + word};
  }
  return RgbToColour(static_cast<int>(HexTextValue(word.substr(0, 2))), static_cast<int>(HexTextValue(word.substr(2, 2))),
                     static_cast<int>(HexTextValue(word.substr(4, 2))));
}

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

std::string ShownSliders(const std::function<bool(const char* slider)>& visible) {
  std::ostringstream shown;
  for (int k = 1; k <= 5; ++k) {
    int count = 0;
    for (const char* slider : ui::kSwatches[k - 1].sliders) count += visible(slider) ? 1 : 0;
    if (count > 0) shown << (shown.tellp() > 0 ? " " : "") << k << (count < 3 ? "?" : "");
  }
  return shown.tellp() > 0 ? shown.str() : "none";
}

platform::MouseButton ParseButton(const std::string& word) {
  if (word == "left") return platform::MouseButton::Left;
  if (word == "right") return platform::MouseButton::Right;
  if (word == "middle") return platform::MouseButton::Middle;
  throw BadStep{"not a mouse button: " + word};
}

ui::Vulse& Runner::App() {
  if (!app_) throw BadStep{"the toolbar is not running: app start first"};
  return *app_;
}

sim::SimForm& Runner::Toolbar() {
  App();
  return *toolkit_.LastForm();
}

namespace {

std::string OnOff(bool on) { return on ? "on" : "off"; }

// The numbers (1..5) of the swatches for which `test` holds.
std::vector<int> SwatchesWhere(const std::function<bool(const ui::SwatchControls&)>& test) {
  std::vector<int> swatches;
  for (int k = 1; k <= 5; ++k) {
    if (test(ui::kSwatches[k - 1])) swatches.push_back(k);
  }
  return swatches;
}

// "1 3", or `none` for an empty list.
std::string Listed(const std::vector<int>& numbers, const char* none) {
  std::ostringstream out;
  for (std::size_t i = 0; i < numbers.size(); ++i) out << (i ? " " : "") << numbers[i];
  return numbers.empty() ? none : out.str();
}

}  // namespace

void Runner::AddToolbarSteps() {
  Add("app start", Takes::Nothing, 0, [this](auto&, auto&) {
    if (app_) throw BadStep{"the toolbar runs already"};
    hooks_.clear();
    app_ = std::make_unique<ui::Vulse>(
        ui::Services{stage_->Windows(), stage_->Events(), stage_->Hooks(), toolkit_, toolkit_, toolkit_, toolkit_,
                     store_});
    hooks::Connect(*app_);
    // Hook reports show in the transcript and are counted, then handled.
    for (const char* name : {"SubClass1", "SubClass2"}) {
      platform::MessageHook& hook = HookNamed(name);
      hook.OnMessage = [this, name = std::string(name), handler = hook.OnMessage](std::uint32_t wParam) {
        ++reports_[name];
        out_ << "  " << name << " reported " << wParam << "\n";
        if (handler) handler(wParam);
      };
    }
    if (!hookFirst_.empty()) desktop_.PutHookFirst(HookNamed(hookFirst_));
    app_->Start();
  });

  Add("click", Takes::Words, 1, [this](auto& w, auto&) {
    sim::SimForm& form = Toolbar();
    for (const auto& [item, caption] : form.Layout().menu) {
      if (item == w[0]) return form.Menu().UserChoose(item);
    }
    if (!form.Has(w[0])) throw BadStep{"no control " + w[0]};
    form.LabelNamed(w[0]).UserClick();
  });
  Add("press", Takes::Words, 2, [this](auto& w, auto&) { Toolbar().LabelNamed(w[0]).UserPress(ParseButton(w[1])); });
  Add("release", Takes::Words, 1, [this](auto& w, auto&) { Toolbar().LabelNamed(w[0]).UserRelease(); });
  Add("scroll", Takes::Words, 2, [this](auto& w, auto&) {
    Toolbar().ScrollBarNamed(w[0]).UserScroll(Integer(w[1], 0, 255));
  });
  Add("line type", Takes::Text, 0, [this](auto&, const std::string& text) {
    sim::SimTextBox& line = Toolbar().TextBoxNamed("Text1");
    for (std::size_t pos = 0; pos < text.size();) line.UserType(utf8::Decode(text, pos));
  });
  Add("line enter", Takes::Nothing, 0, [this](auto&, auto&) { Toolbar().TextBoxNamed("Text1").UserType(13); });
  Add("pixel", Takes::Words, 3, [this](auto& w, auto&) {
    const auto colour = w[2] == "none" ? std::nullopt : std::optional<Colour>(ParseColour(w[2]));
    toolkit_.SetPixel(Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach), colour);
  });
  Add("pointer", Takes::Words, 2, [this](auto& w, auto&) {
    toolkit_.SetPointerPos(Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach));
  });
  Add("random", Takes::Text, 0, [this](auto&, const std::string& text) {
    for (const auto& word : SplitWords(text)) {
      const double r = Number(word);
      if (r < 0 || r >= 1) throw BadStep{"random values lie in [0, 1)"};
      toolkit_.Force(r);
    }
  });

  Add("expect swatch", Takes::Words, 2, [this](auto& w, auto&) {
    const int k = Integer(w[0], 1, 5);
    Expect(ColourText(ParseColour(w[1])), ColourText(App().SwatchColour(k)));
  });
  Add("expect slider", Takes::Words, 2, [this](auto& w, auto&) {
    Expect(w[1], std::to_string(Toolbar().ScrollBarNamed("HScroll" + w[0]).Value()));
  });
  Add("expect shown", Takes::Words, 1, [this](auto& w, auto&) {
    Expect(w[0], ShownSliders([this](const char* slider) { return Toolbar().ScrollBarNamed(slider).Visible(); }));
  });
  Add("expect marked", Takes::Words, 1, [this](auto& w, auto&) {
    Expect(w[0], Listed(SwatchesWhere([this](const auto& s) { return Toolbar().LabelNamed(s.label).Border(); }),
                        "none"));
  });
  Add("expect colours", Takes::Words, 1, [this](auto& w, auto&) {
    std::vector<int> checked;
    for (const auto& item : ui::kCountItems) {
      if (Toolbar().Menu().Checked(item.name)) checked.push_back(item.count);
    }
    Expect(w[0], Listed(checked, "none"));
  });
  Add("expect line", Takes::Text, 0, [this](auto&, const std::string& text) {
    Expect(text, Toolbar().TextBoxNamed("Text1").Text());
  });
  Add("expect hook", Takes::Words, 1, [this](auto& w, auto&) { Expect(w[0], OnOff(App().SubClass2().Target() != 0)); });
  Add("expect autofade", Takes::Words, 1,
      [this](auto& w, auto&) { Expect(w[0], OnOff(App().SubClass1().Target() != 0)); });
  Add("expect window", Takes::Words, 1, [this](auto& w, auto&) {
    sim::SimForm& f = Toolbar();
    const std::map<std::string, bool> states = {{"topmost", f.Topmost()}, {"minimised", f.Minimised()},
                                                {"ended", f.Ended()},     {"shown", f.Shown()},
                                                {"normal", !f.Minimised()}};
    const auto it = states.find(w[0]);
    if (it == states.end()) throw BadStep{"windows are topmost, minimised, ended, shown or normal"};
    Expect(w[0], it->second ? w[0] : "not " + w[0]);
  });
  Add("expect moves", Takes::Words, 1, [this](auto& w, auto&) { Expect(w[0], std::to_string(Toolbar().Moves())); });
  Add("expect position", Takes::Words, 2, [this](auto& w, auto&) {
    const auto& layout = Toolbar().Layout();
    Expect(w[0] + " " + w[1], std::to_string(layout.left) + " " + std::to_string(layout.top));
  });
  Add("expect picking", Takes::Words, 1, [this](auto& w, auto&) {
    Expect(w[0], Listed(SwatchesWhere([this](const auto& s) { return Toolbar().TimerNamed(s.timer).Enabled(); }),
                        "0"));
  });
  Add("expect pointer", Takes::Words, 1, [this](auto& w, auto&) {
    Expect(w[0], Toolbar().PointerOf("Picture2") == platform::Pointer::UpArrow ? "uparrow" : "default");
  });
  Add("expect preview", Takes::Text, 0, [this](auto&, const std::string& text) {
    std::string drawn;
    for (const auto& g : Toolbar().SurfaceNamed("Picture2").Glyphs()) drawn += g.text;
    Expect(text, drawn);
  });
  Add("expect preview-colour", Takes::Words, 2, [this](auto& w, auto&) {
    const auto& glyphs = Toolbar().SurfaceNamed("Picture2").Glyphs();
    const auto i = static_cast<std::size_t>(Integer(w[0], 1, 1 << 20));
    Expect(ColourText(ParseColour(w[1])),
           i >= 1 && i <= glyphs.size() ? ColourText(glyphs[i - 1].colour) : "(no character " + w[0] + ")");
  });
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

  const auto split = SplitFields;
  Add("store set", Takes::Text, 0, [this, split](auto&, const std::string& text) {
    const auto p = split(text, 2);
    store_.Put(ui::kFadeStoreApp, p[2], p[0], p[1]);
  });
  Add("store drop", Takes::Text, 0, [this, split](auto&, const std::string& text) {
    const auto p = split(text, 1);
    store_.Drop(ui::kFadeStoreApp, p[1], p[0]);
  });
  Add("expect stored", Takes::Text, 0, [this, split](auto&, const std::string& text) {
    const auto p = split(text, 2);
    Expect(p[1], store_.Find(ui::kFadeStoreApp, p[2], p[0]).value_or("-"));
  });
}

int RunFile(const std::string& path, std::ostream& transcript, std::ostream& errors, const std::string& hookFirst,
            const std::string& standin, const std::string& app) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    errors << path << ": is a folder, not a scenario file\n";
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors << path << ": cannot open\n";
    return 2;
  }
  std::unique_ptr<Runner> runner;
  try {
    runner = std::make_unique<Runner>(transcript, hookFirst, standin, app);
  } catch (const std::exception& e) {
    errors << path << ": cannot set the stage: " << e.what() << "\n";
    return 2;
  } catch (const BadStep& bad) {
    errors << path << ": cannot set the stage: " << bad.why << "\n";
    return 2;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number);
    try {
      if (!utf8::IsValid(line)) throw BadStep{"not valid UTF-8"};
      transcript << "> " << line << "\n";
      runner->Step(line);
    } catch (const BadStep& bad) {
      errors << where << ": cannot read step: " << bad.why << "\n  " << line << "\n";
      return 2;
    } catch (const Mismatch& m) {
      errors << where << ": expectation failed\n  " << line << "\n  expected: " << m.expected
             << "\n  actual:   " << m.actual << "\n";
      return 1;
    } catch (const std::exception& e) {
      errors << where << ": the stage failed: " << e.what() << "\n  " << line << "\n";
      return 1;
    }
  }
  if (in.bad()) {
    errors << path << ": cannot read\n";
    return 2;
  }
  if (!runner->Skipped().empty()) {
    transcript << runner->Skipped().size() << " step(s) skipped, not passed:\n";
    for (const auto& step : runner->Skipped()) transcript << "  " << step << "\n";
  }
  return 0;
}

}  // namespace vulser::scenario
