// What the programs that drive real windows share: waiting for what should
// come, and the tally kept by the check programs under tests/win32.
//
// A wait serves this thread's messages meanwhile, so that our own windows
// paint and our hooks hear the chat client, and gives up only after a
// bound a busy machine never needs; when it does, it returns false and the
// caller says so.
//
// Each check that does not hold prints "FAIL what"; at the end Report
// prints "N passed, N failed" and gives the exit code.
#pragma once

#include <functional>
#include <string>

namespace vulser::check {

// Milliseconds; long enough for anything here under Wine on a loaded core.
inline constexpr unsigned long kPatience = 30000;

// Until `done` holds (true) or `millis` have passed (false).
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done, unsigned long millis = kPatience);

void Check(bool ok, const std::string& what);
int Report();

}  // namespace vulser::check
