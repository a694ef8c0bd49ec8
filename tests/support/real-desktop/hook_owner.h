// A separate process that owns hooks on the stand-in client's room box and
// runs the toolbar's real hook handlers over real windows (the toolbar
// itself stays in memory): the same program started again with --owner.
// Shared by hook-check and hook-bench.
#pragma once

#include "real-desktop/standin_driver.h"

#include <windows.h>

#include <string>

namespace vulser::hookowner {

// What the owner attaches before it says it is ready: "none", "quiet" (a
// hook of its own on the room's box, with no toolbar: no load line, so no
// Enter in the room), "command"
// (SubClass2 on the room's box), "both" (SubClass1 too, as "/auto on" does,
// so SubClass1 is the newer), "command-newest" (both, SubClass2 attached
// again last) or "stall" (SubClass2, whose handler of "/save NAME" sets
// NAME.held, then waits for NAME.go before it saves and writes its reply).
struct Owner {
  PROCESS_INFORMATION process{};
  std::string name;  // names its events, NAME.held and NAME.go:
  HANDLE held = nullptr;
  HANDLE go = nullptr;
};

// In main: `--owner NAME MODE` runs the owner; returns its exit code.
int RunOwner(const char* name, const std::string& mode);

// This program again as an owner; returns once it has attached (process 0
// if it did not within a generous bound).
Owner StartOwner(const std::string& mode);
void EndOwner(Owner& owner);

// Asks the owner to hold the next report it is sent: it waits until one is
// on its way, sets the event NAME.held, then either closes the stand-in's
// room "lobby" (`closeRoom`) or waits for the event NAME.go, and only then
// takes the report.
void HoldNextReport(const Owner& owner, bool closeRoom);

// The owner's controller window destroyed by the owner itself, as nothing
// from outside can: whatever took it, the next look makes another.
// Returns once it is gone.
bool DropController(const Owner& owner);

// Lets ten seconds pass for the owner's toolbar: its timer looks for the
// chat room on top and attaches the command hook to its box (or, where it
// is attached already, checks that the client still watches the box).
// Returns once that is done (false if not within a generous bound).
bool Tick(const Owner& owner);

// Whether our subclass on the box answers that it watches it for the
// controller, as our program asks it.
bool Watching(HWND box, HWND controller);

// The owner's controller window, for a message that returns once the owner
// has taken what was sent to it before.
HWND ControllerOf(const Owner& owner);

// The DLL's service window in the box's thread, found as any program can
// find it: among the message-only windows, by its class and thread.
HWND ServiceOf(HWND box);

// The stand-in client beside this program, with the room "lobby" open.
bool OpenClient(standin::Driver& client);
HWND RoomBox();
std::string Newest(const standin::Driver& client);
// The keys that reached an input box after its end, in order.
std::string KeysAfterEnd(const standin::Driver& client);

}  // namespace vulser::hookowner
