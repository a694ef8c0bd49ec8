// The chat client's window classes, as the client registers them: what the
// program looks for, and what the in-memory desktop and the stand-in client
// build. The platform matches class names without regard to case.
#pragma once

#include <string>
#include <vector>

namespace vulser::platform::client_class {

inline constexpr char kFrame[] = "AOL Frame25";     // the client's top-level frame
inline constexpr char kMdiClient[] = "MDIClient";   // the frame's MDI client
inline constexpr char kChild[] = "AOL Child";       // a document window: a chat room, a mail
inline constexpr char kRichText[] = "RICHCNTL";     // a room's display, then its input box
inline constexpr char kListbox[] = "_AOL_Listbox";  // a room's member list
inline constexpr char kIcon[] = "_AOL_Icon";        // a button of a document

// A mail window's children, which the program never looks for.
inline constexpr char kEdit[] = "_AOL_Edit";
inline constexpr char kButton[] = "_AOL_Button";

// A chat room's children, top first.
inline const std::vector<std::string> kChatRoom{kRichText, kRichText, kListbox, kIcon};

}  // namespace vulser::platform::client_class
