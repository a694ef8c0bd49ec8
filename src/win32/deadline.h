// A time limit in milliseconds from now on the tick count, right across
// its wrap every 49.7 days (the differences are taken modulo 2^32).
#pragma once

#include <windows.h>

namespace vulser::win32 {

class Deadline {
 public:
  explicit Deadline(DWORD millis) : start_(GetTickCount()), millis_(millis) {}
  DWORD Elapsed() const { return GetTickCount() - start_; }
  bool Passed() const { return Elapsed() >= millis_; }
  DWORD Left() const {
    const DWORD spent = Elapsed();
    return spent >= millis_ ? 0 : millis_ - spent;
  }

 private:
  DWORD start_, millis_;
};

}  // namespace vulser::win32
