// The steps of the toolbar on the in-memory desktop: the user's clicks,
// presses and typing, the screen and the random source, and what the
// toolbar shows.
#include "runner.h"

#include "text/ascii.h"
#include "text/utf8.h"
#include "hooks/program.h"
#include "ui/layout.h"

#include <map>
#include <optional>
#include <ostream>
#include <sstream>

namespace vulser::scenario {

std::string ColourText(Colour c) { return HtmlColourText(ColourToRgb(c)); }

Colour ParseColour(const std::string& word) {
  if (word.size() != 6 || word.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    throw BadStep{"not a colour RRGGBB: " + word};
  }
  return RgbToColour(static_cast<int>(HexTextValue(word.substr(0, 2))), static_cast<int>(HexTextValue(word.substr(2, 2))),
                     static_cast<int>(HexTextValue(word.substr(4, 2))));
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
    program_ = std::make_unique<hooks::Program>(
        ui::ServicesOf(stage_->Windows(), stage_->Events(), stage_->Hooks(), toolkit_, store_));
    app_ = &program_->App();
    // Hook reports show in the transcript and are counted, then handled.
    for (const char* name : {"SubClass1", "SubClass2"}) {
      platform::MessageHook& hook = HookNamed(name);
      hook.OnMessage = [this, name = std::string(name), handler = hook.OnMessage] {
        ++reports_[name];
        out_ << "  " << name << " reported an Enter\n";
        if (handler) handler();
      };
    }
    if (!hookFirst_.empty()) desktop_.FirstProgram().Hooks().PutFirst(HookNamed(hookFirst_));
    app_->Start();
  });

  Add("click", Takes::Words, 1, [this](auto& w, auto&) {
    sim::SimForm& form = Toolbar();
    for (const auto& [item, caption] : form.Layout().menu) {
      if (item != w[0]) continue;
      // An item is chosen from the open menu, which "colors" opens.
      if (!form.Menu().Open()) form.LabelNamed("Label14").UserClick();
      if (!form.Menu().Open()) throw Mismatch{"the colour-count menu open", "no menu"};
      return form.Menu().UserChoose(item);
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
  Add("line enter", Takes::Nothing, 0,
      [this](auto&, auto&) { Toolbar().TextBoxNamed("Text1").UserType(ascii::kEnterChar); });
  Add("pixel", Takes::Words, 3, [this](auto& w, auto&) {
    const auto colour = w[2] == "none" ? std::nullopt : std::optional<Colour>(ParseColour(w[2]));
    toolkit_.SetPixel(Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach), colour);
  });
  Add("pointer", Takes::Words, 2, [this](auto& w, auto&) {
    toolkit_.SetPointerPos(Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach));
  });
  Add("random", Takes::Text, 0, [this](auto&, const std::string& text) {
    const auto words = ascii::Words(text);
    if (words.empty()) throw BadStep{"random R ..."};
    for (const auto& word : words) {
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
    Integer(w[0], -kScreenReach, kScreenReach), Integer(w[1], -kScreenReach, kScreenReach);
    throw Unplayable{"the in-memory toolbar has no position but its layout's"};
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

}  // namespace vulser::scenario
