// The events of one Enter inside the chat client, per case: what our engine
// there records (the hook DLL's test build, the in-memory desktop's trace).
// One list for both: the native tests play every case on the in-memory
// desktop, enter-trace plays those marked `real` with the real program and
// the stand-in client under Wine.
//
// Played in order, with our program's command hook on the room's box;
// the first turns auto-fade on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vulser::cases {

struct EnterCase {
  const char* what;
  const char* typed;  // ends with the Enter
  std::vector<std::string> events;
  bool real = true;  // also played on real windows
};

inline const std::vector<EnterCase>& EnterCases() {
  static const std::vector<EnterCase> cases = {
      {"a command, auto-fade off", "/auto on\r",
       {"enter", "report", "taken", "write", "write", "done", "box had the Enter"}},
      {"an ordinary line, auto-fade on", "hello\r", {"enter", "faded in place", "box had the Enter", "faded posted"}},
      {"a line with chat HTML", "<a href=x>here</a>\r", {"enter", "left alone", "box had the Enter"}},
      {"a command, auto-fade on", "/two\r",
       {"enter", "left alone", "report", "taken", "write", "write", "done", "box had the Enter"}},
      {"\"/help\"", "/help\r",
       {"enter", "left alone", "report", "taken", "message box shown", "message box closed", "write", "write", "done",
        "box had the Enter"}},
      {"a line that only looks like a command", " /two\r",
       {"enter", "faded in place", "box had the Enter", "faded posted"}, false},
      {"an empty box", "\r", {"enter", "faded in place", "box had the Enter", "faded posted"}, false},
  };
  return cases;
}

// Whether a line the room received was faded: it opens with a colour tag.
inline bool Faded(std::string_view line) { return line.starts_with("<Font Color=#"); }

// Then our program is killed.
inline const EnterCase kOwnerGone = {"our program gone", "after\r", {"enter", "owner gone", "box had the Enter"}};

}  // namespace vulser::cases
