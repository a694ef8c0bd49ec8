#include "ui/vulse.h"

#include "fade/fade.h"
#include "fade/preview.h"
#include "text/ascii.h"
#include "ui/stored_value.h"
#include "ui/announcement.h"
#include "ui/layout.h"

#include <cmath>

namespace vulser::ui {

using platform::MouseButton;

Vulse::Vulse(const Services& services)
    : services_(services),
      chat_(services.windows, services.events),
      form_(services.toolkit.CreateForm(VulseLayout())),
      subClass1_(services.hooks.CreateHook("SubClass1")),
      subClass2_(services.hooks.CreateHook("SubClass2")) {
  platform::Form& f = *form_;
  f.LabelNamed("Label1").OnPress = [this](MouseButton b) {
    // Only a left press on the caption drags the window.
    if (b == MouseButton::Left) form_->BeginMove();
  };
  f.LabelNamed("Label2").OnClick = [this] { form_->Minimise(); };
  f.LabelNamed("Label3").OnClick = [this] { Close(); };
  // A request to close from outside does what the "x" does.
  f.OnCloseRequest = [this] { Close(); };
  f.TimerNamed("Timer6").OnTick = [this] { FollowUp(); };

  for (int k = 1; k <= kSwatchCount; ++k) {
    platform::Label& swatch = Swatch(k);
    swatch.OnPress = [this, k](MouseButton b) { OnSwatchPressed(k, b); };
    swatch.OnRelease = [this, k](MouseButton) { OnSwatchReleased(k); };
    f.TimerNamed(kSwatches[k - 1].timer).OnTick = [this, k] { OnPickTick(k); };
    for (int c = 0; c < 3; ++c) Slider(k, c).OnChange = [this, k] { OnSliderChanged(k); };
  }

  f.TextBoxNamed("Text1").OnKey = [this](std::uint32_t ch) { return OnLineKey(ch); };
  f.LabelNamed("Label14").OnClick = [this] { form_->Menu().Popup(); };
  f.Menu().OnClick = [this](const std::string& item) { OnCountChosen(item); };
  SetColourCount(5);
  f.LabelNamed("Label9").OnClick = [this] { RandomColours(); };
  f.LabelNamed("Label15").OnClick = [this] { Preview(); };

  f.LabelNamed("Label10").OnClick = [this] { SaveFade(services_.dialogs.InputBox(kFadeNamePrompt, kFadeNameTitle)); };
  f.LabelNamed("Label11").OnClick = [this] { LoadFade(services_.dialogs.InputBox(kFadeNamePrompt, kFadeNameTitle)); };
}

Vulse::~Vulse() = default;

platform::Label& Vulse::Swatch(int swatch) { return form_->LabelNamed(kSwatches[swatch - 1].label); }

platform::ScrollBar& Vulse::Slider(int swatch, int component) {
  return form_->ScrollBarNamed(kSwatches[swatch - 1].sliders[component]);
}

// ------------------------------------------------------------ window shell

void Vulse::Start() {
  LoadStep();
  form_->Show();
  form_->TimerNamed("Timer6").SetEnabled(true);
}

void Vulse::LoadStep() {
  // The command hook is on the box before the load line goes through it.
  subClass2_->Attach(chat_.FindTopRoomBox());
  chat_.SendChatLine(kLoadLine);
  form_->SetTopmost();
}

void Vulse::Close() {
  // Asked again while the unload line waits for the user's text to go back.
  if (closing_) return;
  closing_ = true;
  chat_.SendChatLine(kUnloadLine);
  subClass1_->Detach();
  subClass2_->Detach();
  form_->End();
}

void Vulse::FollowUp() {
  // The command hook follows the user into whatever room is on top now.
  services_.events.DoEvents();
  subClass2_->Attach(chat_.FindTopRoomBox());
}

// ------------------------------------------------------------ swatches

autofade::Swatches Vulse::Swatches() {
  autofade::Swatches swatches;
  for (int k = 1; k <= kSwatchCount; ++k) swatches[k - 1] = ColourToRgb(SwatchColour(k));
  return swatches;
}

void Vulse::SetSwatchColour(int swatch, Colour colour) {
  Swatch(swatch).SetBackColour(colour);
  if (OnSwatchesChanged) OnSwatchesChanged();
}

void Vulse::OnSliderChanged(int swatch) {
  SetSwatchColour(swatch, RgbToColour(Slider(swatch, 0).Value(), Slider(swatch, 1).Value(), Slider(swatch, 2).Value()));
}

void Vulse::OnSwatchPressed(int swatch, MouseButton button) {
  for (int k = 1; k <= kSwatchCount; ++k) Swatch(k).SetBorder(k == swatch);
  if (button != MouseButton::Left) {
    form_->SetPointer("Picture2", platform::Pointer::UpArrow);
    form_->TimerNamed(kSwatches[swatch - 1].timer).SetEnabled(true);
    return;
  }
  for (int k = 1; k <= kSwatchCount; ++k) {
    for (int c = 0; c < 3; ++c) Slider(k, c).SetVisible(k == swatch);
  }
}

void Vulse::OnPickTick(int swatch) {
  platform::Screen& screen = services_.screen;
  int x = 0, y = 0;
  if (!screen.GetCursorPos(x, y)) return;
  const platform::Hwnd desktop = services_.windows.FindWindowA(platform::kDesktopClass);
  const std::uintptr_t dc = screen.GetDC(desktop);
  if (dc == 0) return;
  // A pixel that cannot be read leaves the swatch as it was for this tick.
  if (const std::uint32_t pixel = screen.GetPixel(dc, x, y); pixel != platform::Screen::kInvalidColour) {
    SetSwatchColour(swatch, pixel & 0xFFFFFF);
  }
  screen.ReleaseDC(desktop, dc);
}

void Vulse::OnSwatchReleased(int swatch) {
  // Taken apart before anything moves: each slider set below may change the
  // swatch's colour on the way.
  const Colour colour = Swatch(swatch).BackColour();
  const int parts[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>((colour >> 16) & 0xFF)};
  form_->TimerNamed(kSwatches[swatch - 1].timer).SetEnabled(false);
  for (int c = 0; c < 3; ++c) Slider(swatch, c).SetValue(parts[c]);
}

// ------------------------------------------------------------ line, count, random, preview

int Vulse::ColourCount() {
  for (const auto& item : kCountItems) {
    if (form_->Menu().Checked(item.name)) return item.count;
  }
  return 5;
}

void Vulse::SetColourCount(int count) {
  for (const auto& item : kCountItems) form_->Menu().SetChecked(item.name, item.count == count);
}

std::vector<Colour> Vulse::FadeColours() {
  std::vector<Colour> colours;
  const int count = ColourCount();
  for (int k = 1; k <= count; ++k) colours.push_back(SwatchColour(k));
  return colours;
}

bool Vulse::OnLineKey(std::uint32_t ch) {
  if (ch != ascii::kEnterChar) return false;
  const std::vector<Colour> colours = FadeColours();
  platform::TextBox& line = form_->TextBoxNamed("Text1");
  const std::string html = FadeN(colours, line.Text(), false, [this] { DoEvents(); });
  chat_.SendChatLine(html);
  line.SetText("");
  return true;
}

void Vulse::OnCountChosen(const std::string& item) {
  if (form_->Menu().Checked(item)) return;
  for (const auto& ci : kCountItems) form_->Menu().SetChecked(ci.name, item == ci.name);
}

void Vulse::RandomColours() {
  for (int k = 1; k <= kSwatchCount; ++k) {
    for (int c = 0; c < 3; ++c) {
      // 1 + r * 255 in single precision, rounded half to even: 1 to 256. The
      // slider refuses 256 and keeps its value.
      const float product = static_cast<float>(services_.random.Next() * 255.0);
      Slider(k, c).SetValue(static_cast<int>(std::nearbyint(product + 1.0F)));
    }
  }
}

void Vulse::SaveFade(const std::string& name) {
  for (int i = 1; i <= 15; ++i) {
    const int value = Slider((i - 1) / 3 + 1, (i - 1) % 3).Value();
    services_.store.Put(kFadeStoreApp, name, "color" + std::to_string(i), std::to_string(value));
  }
}

void Vulse::LoadFade(const std::string& name) {
  for (int i = 1; i <= 15; ++i) {
    const auto value = ParseStoredValue(services_.store.Get(kFadeStoreApp, name, "color" + std::to_string(i)));
    // The slider refuses what lies outside 0..255; a key that does not read
    // as a number leaves its slider alone.
    if (value) Slider((i - 1) / 3 + 1, (i - 1) % 3).SetValue(*value);
  }
}

void Vulse::Preview() {
  const std::vector<Colour> colours = FadeColours();
  const std::string html = FadeN(colours, kPreviewText, false, [this] { DoEvents(); });
  RenderPreview(form_->SurfaceNamed("Picture2"), html, [this] { DoEvents(); });
}

}  // namespace vulser::ui
