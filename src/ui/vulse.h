// The toolbar, form "vulse": start-up and close, the swatches with their
// sliders and screen picking, the fade line, colour count, random colours,
// the preview and saved fades; it owns the two hook objects, whose handlers
// hooks::Connect gives them. Its state lives in its controls.
#pragma once

#include "chat/chat_bridge.h"
#include "fade/auto_fade.h"
#include "fade/colour.h"
#include "platform/message_hook.h"
#include "platform/settings_store.h"
#include "platform/toolkit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vulser::ui {

struct Services {
  platform::WindowSystem& windows;
  platform::EventLoop& events;
  platform::HookFactory& hooks;
  platform::Toolkit& toolkit;
  platform::Screen& screen;
  platform::RandomSource& random;
  platform::Dialogs& dialogs;
  platform::SettingsStore& store;
};

// The services of a desktop whose toolkit is its screen, random source and
// dialogs too, as each desktop's is.
template <class Toolkit>
Services ServicesOf(platform::WindowSystem& windows, platform::EventLoop& events, platform::HookFactory& hooks,
                    Toolkit& toolkit, platform::SettingsStore& store) {
  return {.windows = windows,
          .events = events,
          .hooks = hooks,
          .toolkit = toolkit,
          .screen = toolkit,
          .random = toolkit,
          .dialogs = toolkit,
          .store = store};
}

class Vulse {
 public:
  explicit Vulse(const Services& services);
  ~Vulse();

  // The program's entry: the load step, then the window shows and Timer6 runs.
  void Start();

  // --- what the chat hooks use ---
  int ColourCount();
  // Sets the check marks as "/two" .. "/five" do.
  void SetColourCount(int count);
  Colour SwatchColour(int swatch) { return Swatch(swatch).BackColour(); }  // 1..kSwatchCount
  // All of them, as the auto-fade takes them.
  autofade::Swatches Swatches();
  void RandomColours();
  // The fifteen slider values under a name in the settings store. Each key
  // that cannot be written or read is skipped; nothing is reported.
  void SaveFade(const std::string& name);
  void LoadFade(const std::string& name);
  // Runs after any swatch took a new colour, before it shows.
  std::function<void()> OnSwatchesChanged;
  platform::MessageHook& SubClass1() { return *subClass1_; }
  platform::MessageHook& SubClass2() { return *subClass2_; }
  chat::ChatBridge& Chat() { return chat_; }
  const Services& Platform() const { return services_; }

  // Lets pending window events run, for the fades and the preview.
  void DoEvents() { services_.events.DoEvents(); }

 private:
  platform::Label& Swatch(int swatch);
  platform::ScrollBar& Slider(int swatch, int component);
  std::vector<Colour> FadeColours();

  void LoadStep();
  void Close();
  void FollowUp();
  void SetSwatchColour(int swatch, Colour colour);
  void OnSliderChanged(int swatch);
  void OnSwatchPressed(int swatch, platform::MouseButton button);
  void OnPickTick(int swatch);
  void OnSwatchReleased(int swatch);
  bool OnLineKey(std::uint32_t ch);
  void OnCountChosen(const std::string& item);
  void Preview();

  Services services_;
  chat::ChatBridge chat_;
  std::unique_ptr<platform::Form> form_;
  std::unique_ptr<platform::MessageHook> subClass1_, subClass2_;
  bool closing_ = false;
};

}  // namespace vulser::ui
