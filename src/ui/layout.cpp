#include "ui/layout.h"

#include <iterator>
#include <string>

namespace vulser::ui {

using platform::ControlKind;
using platform::ControlLayout;

platform::FormLayout VulseLayout() {
  platform::FormLayout form;
  form.caption = kProgramName;
  form.backColour = kFormBlue;
  form.left = 1020, form.top = 1395, form.width = 3075, form.height = 1500;

  const auto add = [&](ControlLayout c) { form.controls.push_back(std::move(c)); };
  const auto textButton = [&](const char* name, const char* parent, int left, int top, int width,
                              const char* caption) {
    ControlLayout c{name, ControlKind::Label, parent, left, top, width, 255, caption};
    c.transparent = true;
    add(c);
  };

  add({"Picture1", ControlKind::Picture, "", 60, 60, 2955, 255, "", 0xFFFFFF, kFormBlue});
  textButton("Label2", "Picture1", 0, 0, 255, "-");
  textButton("Label1", "Picture1", 360, 0, 2175, "tovrek auto-vulser - qex");
  textButton("Label3", "Picture1", 2640, 0, 255, "x");

  for (int k = 0; k < kSwatchCount; ++k) {
    ControlLayout swatch{kSwatches[k].label, ControlKind::Label, "", 60 + 300 * k, 360, 255, 255};
    swatch.backColour = k == kSwatchCount - 1 ? kSwatch5Start : 0;
    swatch.border = k == 0;
    add(swatch);
  }
  textButton("Label9", "", 1560, 360, 615, "random");
  textButton("Label10", "", 2400, 360, 255, "s");
  textButton("Label11", "", 2760, 360, 255, "l");
  textButton("Label15", "", 1560, 645, 615, "preview");
  textButton("Label14", "", 2400, 645, 615, "colors");

  for (int k = 0; k < kSwatchCount; ++k) {
    for (int c = 0; c < 3; ++c) {
      ControlLayout slider{kSwatches[k].sliders[c], ControlKind::ScrollBar, "", 60, 720 + 120 * c, 1460, 135};
      slider.visible = k == 0;
      add(slider);
    }
  }

  add({"Picture2", ControlKind::Picture, "", 1560, 840, 1455, 255, "", 0, 0xFFFFFF});

  ControlLayout line{"Text1", ControlKind::TextBox, "", 60, 1200, 2955, 210, "", 0xFFFFFF, RgbToColour(0, 64, 64)};
  line.maxLength = kLineMaxLength;
  add(line);

  add({"Line1", ControlKind::Line, "", 0, 1470, 3060, 1470});
  add({"Line2", ControlKind::Line, "", 0, 0, 0, 1560});
  add({"Line3", ControlKind::Line, "", 3060, 0, 0, 0});
  add({"Line4", ControlKind::Line, "", 3060, 1560, 3060, 0});

  for (const auto& s : kSwatches) {
    ControlLayout timer{s.timer, ControlKind::Timer};
    timer.intervalMs = 1;
    add(timer);
  }
  ControlLayout follow{"Timer6", ControlKind::Timer};
  follow.intervalMs = 10000;
  add(follow);

  // The menu lists the counts from two up, each captioned with its number.
  for (auto item = std::rbegin(kCountItems); item != std::rend(kCountItems); ++item) {
    form.menu.emplace_back(item->name, std::to_string(item->count));
  }
  return form;
}

}  // namespace vulser::ui
