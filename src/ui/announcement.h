// The lines the toolbar writes into the chat in its own name.
#pragma once

#include <string>

namespace vulser::ui {

// The grey tag in the "arial narrow" face and five decoration characters:
// i-acute, grave accent, middle dot, soft hyphen, single right angle quote.
inline const std::string kAnnouncementPrefix =
    "<font color=#777777 face=\"arial narrow\">\u00ED`\u00B7\u00AD\u203A";

inline const std::string kLoadLine = kAnnouncementPrefix + "tovrek auto-vulser by qex - load";
inline const std::string kUnloadLine = kAnnouncementPrefix + "tovrek auto-vulser by qex - unload";

// A command's reply line.
inline std::string ReplyLine(const std::string& words) { return kAnnouncementPrefix + "tovrek auto-vulser - " + words; }

}  // namespace vulser::ui
