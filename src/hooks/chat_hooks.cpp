#include "hooks/chat_hooks.h"

#include "fade/fade.h"
#include "ui/announcement.h"
#include "ui/vulse.h"

#include <cctype>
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

bool ContainsAny(const std::string& text, std::initializer_list<std::string_view> needles) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto needle : needles) {
    if (lower.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void CommandHook(ui::Vulse& app, std::uint32_t wParam) {
  if (wParam != 13) return;
  chat::ChatBridge& chat = app.Chat();
  const platform::Hwnd box = chat.FindChatInputBox(chat.FindChatRoom());
  const std::string text = chat.GetBoxText(box);
  for (const Command& command : kCommands) {
    const std::string_view key = command.text;
    const bool matches = command.prefix ? text.compare(0, key.size(), key) == 0 : text == key;
    if (!matches) continue;
    const std::string reply = command.run(app, box, command.prefix ? text.substr(key.size()) : std::string());
    chat.SetBoxText(box, "");
    chat.SetBoxText(box, reply);
    return;  // the reply line matches no command: one command per Enter
  }
}

void AutoFadeHook(ui::Vulse& app, std::uint32_t wParam) {
  if (wParam != 13) return;
  chat::ChatBridge& chat = app.Chat();
  const platform::Hwnd box = chat.FindChatInputBox(chat.FindChatRoom());
  const std::string text = chat.GetBoxText(box);
  // Commands and lines that already carry chat HTML go out as typed.
  if (!text.empty() && text[0] == '/') return;
  if (ContainsAny(text, {"<font color=", "<body link=", "<a href="})) return;
  // Always all five swatches, whatever the toolbar's colour count.
  const std::string html = Fade5(app.SwatchColour(1), app.SwatchColour(2), app.SwatchColour(3), app.SwatchColour(4),
                                 app.SwatchColour(5), text, false, [&app] { app.DoEvents(); });
  // Off for the two writes, so they do not come back through this handler.
  app.SubClass1().Detach();
  chat.SetBoxText(box, "");
  chat.SetBoxText(box, html);
  app.SubClass1().Attach(box);
}

void Connect(ui::Vulse& app) {
  app.SubClass1().OnMessage = [&app](std::uint32_t wParam) { AutoFadeHook(app, wParam); };
  app.SubClass2().OnMessage = [&app](std::uint32_t wParam) { CommandHook(app, wParam); };
}

}  // namespace vulser::hooks
