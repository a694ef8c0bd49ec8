// The handlers of the two hooks on the chat room's input box. Both run on
// an Enter in the box, before the client sends what it holds.
#pragma once

#include <string>

namespace vulser::ui {
class Vulse;
}

namespace vulser::hooks {

// Gives the toolbar's two hook objects their handlers; before its Start.
void Connect(ui::Vulse& app);

// SubClass2: a box holding one of the commands runs it and gets the reply.
void CommandHook(ui::Vulse& app);

// SubClass1: an ordinary line becomes its five-colour fade.
void AutoFadeHook(ui::Vulse& app);

// The "/help" text: eight lines joined by carriage returns.
extern const std::string kHelpText;

}  // namespace vulser::hooks
