#include "runner.h"

#include "text/ascii.h"
#include "text/utf8.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <utility>

#ifdef _WIN32
#include "real-desktop/real_app.h"
#endif

namespace vulser::scenario {

namespace {

std::unique_ptr<Stage> MakeStage(sim::SimDesktop& desktop, const std::string& standin) {
  if (standin.empty()) return MakeMemoryStage(desktop);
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
  desktop_.client.trace = [this](const std::string& event) { out_ << "  in the client: " << event << "\n"; };
  for (const char* name : {"SubClass1", "SubClass2"}) {
    auto hook = stage_->Hooks().CreateHook(name);
    hook->OnMessage = [this, name = std::string(name)] {
      ++reports_[name];
      out_ << "  " << name << " reported an Enter\n";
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
    desktop_.FirstProgram().Hooks().PutFirst(HookNamed(hookFirst_));
  }
}

Runner::~Runner() = default;

void Runner::Add(const std::string& key, Takes takes, std::size_t words, Handler run) {
  commands_[key] = Command{takes, words, std::move(run)};
}

void Runner::NeedsSimulation() {
  if (!stage_->Simulated()) throw Unplayable{"real windows cannot do this"};
}

void Runner::NeedKnownColours() {
  if (coloursUnknown_) throw Unplayable{"the colours came from a random value that could not be forced"};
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
      if (line.size() > keyLength) words = ascii::Words(rest);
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
  if (line.compare(0, 7, "expect ") == 0) ++played_;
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
int RunFile(const std::string& path, std::ostream& transcript, std::ostream& errors, const std::string& hookFirst,
            const std::string& standin, const std::string& app) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    errors << path << ": is a folder, not a scenario file\n";
    return kUnreadable;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors << path << ": cannot open\n";
    return kUnreadable;
  }
  std::unique_ptr<Runner> runner;
  try {
    runner = std::make_unique<Runner>(transcript, hookFirst, standin, app);
  } catch (const std::exception& e) {
    errors << path << ": cannot set the stage: " << e.what() << "\n";
    return kUnreadable;
  } catch (const BadStep& bad) {
    errors << path << ": cannot set the stage: " << bad.why << "\n";
    return kUnreadable;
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
      return kUnreadable;
    } catch (const Mismatch& m) {
      errors << where << ": expectation failed\n  " << line << "\n  expected: " << m.expected
             << "\n  actual:   " << m.actual << "\n";
      return kFailed;
    } catch (const std::exception& e) {
      errors << where << ": the stage failed: " << e.what() << "\n  " << line << "\n";
      return kFailed;
    }
  }
  if (in.bad()) {
    errors << path << ": cannot read\n";
    return kUnreadable;
  }
  if (!runner->Skipped().empty()) {
    transcript << runner->Skipped().size() << " step(s) skipped, not passed:\n";
    for (const auto& step : runner->Skipped()) transcript << "  " << step << "\n";
  }
  // A file whose every expectation was skipped has shown nothing: it did
  // not pass.
  if (runner->Played() == 0) {
    errors << path << ": no expectation could be played here; not run\n";
    return kNotRun;
  }
  return 0;
}

}  // namespace vulser::scenario
