// The hidden window through which tests drive the client: it carries out
// the commands of standin_control.h and answers the query of how many
// typed characters are still queued.
#pragma once

#include <windows.h>

namespace vulser::standin {

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vulser::standin
