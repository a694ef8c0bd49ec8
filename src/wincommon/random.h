// Numbers nobody else can guess, from the system: advapi32's RtlGenRandom,
// which Windows XP has.
#pragma once

#include <windows.h>
#include <ntsecapi.h>

namespace vulser::wincommon {

inline bool DrawRandom(void* into, ULONG bytes) { return RtlGenRandom(into, bytes) != FALSE; }

}  // namespace vulser::wincommon
