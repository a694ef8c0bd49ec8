#include "hooks/chat_hooks.h"

#include "fade/auto_fade.h"
#include "fade/fade.h"
#include "ui/announcement.h"
#include "ui/vulse.h"

#include <functional>

namespace vulser::hooks {

const std::string kHelpText =
    "tovrek auto-vulser: commands\r"
    "/clear - clear your chat screen\r"
    "/two, three, four, or five - select # to fade by\r"
    "/auto on - activate auto-vulse\r"
    "/auto off - deactivate auto-vulse\r"
    "/rnd - randomize colors\r"
    "/load vulsename - load saved vulse\r"
    "/save vulsename - save your current vulse";

namespace {

struct Command {
  const char* text;
  bool prefix;  // "starts with": the six characters, the sixth a blank
  // Carries the command out; returns the reply line (empty for none).
  std::function<std::string(ui::Vulse&, platform::Hwnd box, const std::string& name)> run;
};

std::string CountCommand(ui::Vulse& app, int count) {
  app.SetColourCount(count);
  return ui::ReplyLine(std::to_string(count) + " color vulse");
}

const Command kCommands[] = {
    {"/clear", false,
     [](ui::Vulse& app, platform::Hwnd, const std::string&) {
       std::string reply = ui::ReplyLine("chat cleared");
       app.Chat().ClearChatDisplay();
       return reply;
     }},
    {"/rnd", false,
     [](ui::Vulse& app, platform::Hwnd, const std::string&) {
       app.RandomColours();
       return ui::ReplyLine("colors randomized");
     }},
    {"/auto on", false,
     [](ui::Vulse& app, platform::Hwnd box, const std::string&) {
       app.SubClass1().Attach(box);
       return ui::ReplyLine("auto vulse on");
     }},
    {"/auto off", false,
     [](ui::Vulse& app, platform::Hwnd, const std::string&) {
       app.SubClass1().Detach();
       return ui::ReplyLine("auto vulse off");
     }},
    {"/load ", true,
     [](ui::Vulse& app, platform::Hwnd, const std::string& name) {
       app.LoadFade(name);
       return ui::ReplyLine("custom vulse loaded: " + name);
     }},
    {"/save ", true,
     [](ui::Vulse& app, platform::Hwnd, const std::string& name) {
       app.SaveFade(name);
       return ui::ReplyLine("custom vulse saved: " + name);
     }},
    {"/two", false, [](ui::Vulse& app, platform::Hwnd, const std::string&) { return CountCommand(app, 2); }},
    {"/three", false, [](ui::Vulse& app, platform::Hwnd, const std::string&) { return CountCommand(app, 3); }},
    {"/four", false, [](ui::Vulse& app, platform::Hwnd, const std::string&) { return CountCommand(app, 4); }},
    {"/five", false, [](ui::Vulse& app, platform::Hwnd, const std::string&) { return CountCommand(app, 5); }},
    {"/help", false,
     [](ui::Vulse& app, platform::Hwnd, const std::string&) {
       app.Platform().dialogs.ShowMessage(kHelpText);
       return std::string();
     }},
};

// The input box of the room on top when an Enter comes, and its text:
// both handlers look the box up afresh.
struct TypedLine {
  platform::Hwnd window;
  std::string text;
};

TypedLine ReadTypedLine(ui::Vulse& app) {
  chat::ChatBridge& chat = app.Chat();
  const platform::Hwnd box = chat.FindTopRoomBox();
  return TypedLine{box, chat.GetBoxText(box)};
}

// The box emptied, then given its new line.
void Rewrite(chat::ChatBridge& chat, platform::Hwnd box, const std::string& line) {
  chat.SetBoxText(box, "");
  chat.SetBoxText(box, line);
}

}  // namespace

void CommandHook(ui::Vulse& app) {
  const TypedLine box = ReadTypedLine(app);
  for (const Command& command : kCommands) {
    const std::string_view key = command.text;
    const bool matches = command.prefix ? box.text.compare(0, key.size(), key) == 0 : box.text == key;
    if (!matches) continue;
    const std::string reply =
        command.run(app, box.window, command.prefix ? box.text.substr(key.size()) : std::string());
    Rewrite(app.Chat(), box.window, reply);
    return;  // the reply line matches no command: one command per Enter
  }
}

void AutoFadeHook(ui::Vulse& app) {
  const TypedLine box = ReadTypedLine(app);
  if (autofade::LeavesAlone(box.text)) return;
  const std::string html = Fade5(app.SwatchColour(1), app.SwatchColour(2), app.SwatchColour(3), app.SwatchColour(4),
                                 app.SwatchColour(5), box.text, autofade::kWave, [&app] { app.DoEvents(); });
  // Off while the box is rewritten, and on again on the box found for this
  // Enter: a room that closed meanwhile leaves auto-fade off.
  app.SubClass1().Detach();
  Rewrite(app.Chat(), box.window, html);
  app.SubClass1().Attach(box.window);
}

namespace {

// Where the line was faded inside the chat client, only the hook's return
// is left: onto the box of the room on top now.
void FadedInPlace(ui::Vulse& app) {
  chat::ChatBridge& chat = app.Chat();
  app.SubClass1().Attach(chat.FindTopRoomBox());
}

}  // namespace

void Connect(ui::Vulse& app) {
  app.SubClass1().OnMessage = [&app] { AutoFadeHook(app); };
  app.SubClass1().OnFadedInPlace = [&app] { FadedInPlace(app); };
  app.SubClass1().FadesInPlace(app.Swatches());
  app.OnSwatchesChanged = [&app] { app.SubClass1().FadesInPlace(app.Swatches()); };
  app.SubClass2().OnMessage = [&app] { CommandHook(app); };
  app.SubClass2().ActsOnCommandsOnly();
}

}  // namespace vulser::hooks
