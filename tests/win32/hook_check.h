// What hook-check's files share: hook_check.cpp plays our own programs'
// faults (owners killed, frozen, stalled or late, other add-ons, second
// starts), strangers.cpp what another program of the user's does to us.
// The same program runs again as an owner (real-desktop/hook_owner.h), or
// copied to another folder as a stranger (the modes below).
#pragma once

#include "real-desktop/standin_driver.h"
#include "shared/limits.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vulser::hookcheck {

bool EndsWith(const std::string& text, const std::string& end);
// What a window of the client holds, as anyone may ask it.
std::string BoxText(HWND box);
// How long the newest line's Enter held the client, in milliseconds.
double NewestHeldMs(const standin::Driver& client);

// What the client waits on our program at the most (shared/limits.h). A
// hold is judged against an Enter that waited on nobody, timed in the same
// run: a busy machine slows both alike, while a wait on our program adds its
// whole length. What a hold may take beyond that, anything else being
// equal: less than any of the waits it must not contain.
using limits::kConfirmLimitMs;
using limits::kReportLimitMs;
using limits::kTakeLimitMs;
constexpr double kSlackMs = 1000;

// This program copied to the temporary folder, a folder not ours, and
// started there with these arguments: the copy's path, or empty when it did
// not start. The caller closes the handles and deletes the copy.
std::wstring StartCopy(const std::wstring& name, const std::vector<std::wstring>& arguments,
                       PROCESS_INFORMATION& started);
// Ends a started program if it still runs, and lets its handles go.
void EndStarted(PROCESS_INFORMATION& started);
// This program copied to a folder of its own and run with these arguments:
// the exit code it gave, or -1 when it did not start or end.
long RunCopy(const std::wstring& name, const std::vector<std::wstring>& arguments);

// The strangers' modes of the copy (strangers.cpp), with what they exit.
int StrangerAttach();
int PosingAttach();
int Squat();
int TakeHandle();
// The strangers' checks.
void CheckStrangers(standin::Driver& client);
void CheckStrangersWords(standin::Driver& client);
void CheckLastMessagesFromAStranger(standin::Driver& client);
void CheckPosingStranger();
void CheckSquatter(standin::Driver& client);
void CheckOrdersFromOutside(standin::Driver& client);
void CheckOurOldControllerHandle(standin::Driver& client);
void CheckWindowsNamedLikeTheService(standin::Driver& client);
void CheckForgedNotices(standin::Driver& client);
void CheckWatchesForAStoppedProgram(standin::Driver& client);
void CheckAServiceOfAStranger(standin::Driver& client);
void CheckWatchFloodInOurName(standin::Driver& client);
void CheckHiddenToolbar(standin::Driver& client);
void CheckEveryMessage(standin::Driver& client);
int SweepMessages(int argc, char** argv);
// From bin/traced: our owner, then only the strangers.
int StrangersOnly();

}  // namespace vulser::hookcheck
