// The tally of the checks programs under tests/win32: each check that does
// not hold prints "FAIL what"; at the end Report prints "N passed, N
// failed" and gives the exit code.
#pragma once

#include <cstdio>
#include <string>

namespace vulser::check {

inline int passed = 0, failed = 0;

inline void Check(bool ok, const std::string& what) {
  ++(ok ? passed : failed);
  if (!ok) std::printf("FAIL %s\n", what.c_str());
}

inline int Report() {
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace vulser::check
