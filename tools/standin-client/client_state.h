// All the stand-in client keeps beyond its boxes, in one place: its own
// windows, its documents by name, the count of typed characters still
// queued, and the log.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

namespace vulser::standin {

struct ClientState {
  HINSTANCE instance = nullptr;
  HWND frame = nullptr;    // the client's top-level frame
  HWND mdi = nullptr;      // the frame's MDI client, parent of the documents
  HWND control = nullptr;  // takes the tests' commands
  UINT pendingMessage = 0;  // the registered query of `pending`
  long pending = 0;         // characters posted to input boxes and not yet handled
  std::FILE* log = nullptr;  // none without a LOG argument
  std::map<std::string, HWND> documents;
};

// The client's state; main.cpp holds it.
extern ClientState g_client;

}  // namespace vulser::standin
