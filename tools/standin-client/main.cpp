// standin-client [--room NAME] [LOG]: a small chat client with the real client's window
// classes and tree, for tests and the demo where the real one is absent.
// A frame of class "AOL Frame25" holds an MDI client; each document is an
// "AOL Child". A chat room has a display and an input box ("RICHCNTL"), a
// member list and a button. The input box takes typing as an edit box does
// (a caret, the arrow keys, Home, End, Backspace, Delete), and has the
// keyboard whenever its room does. Enter in it sends its text as a chat line
// to the room's display and the log; an empty box sends nothing. The display
// draws each line's chat HTML as the real client shows it: the colours,
// faces and styles of its tags, the tags themselves hidden. Tests drive it
// through the control window (standin_control.h).
//
// The parts: documents.cpp (frame, documents, rooms), boxes.cpp (a room's
// boxes), chat_display.cpp (a display's drawing), control_window.cpp (the
// tests' commands), line_log.cpp (the log); their state is in
// client_state.h.
#include "boxes.h"
#include "client_state.h"
#include "control_window.h"
#include "documents.h"
#include "platform/chat_client_classes.h"
#include "standin_control.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace vulser::standin {

ClientState g_client;

namespace {

namespace client_class = platform::client_class;

// Opens the log, if one is named; gives the room to open at the start, if
// any.
std::wstring ReadArguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring room;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    if (lstrcmpW(argv[i], L"--room") == 0 && i + 1 < argc) {
      room = argv[++i];
    } else if (g_client.log == nullptr) {
      g_client.log = _wfopen(argv[i], L"ab");
    }
  }
  LocalFree(argv);
  return room;
}

void Register(const char* name, WNDPROC proc, HBRUSH background = nullptr) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = g_client.instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

void RegisterClasses() {
  Register(client_class::kFrame, FrameProc, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
  Register(client_class::kChild, DocumentProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Register(client_class::kRichText, BoxProc);
  for (const char* plain : {client_class::kListbox, client_class::kIcon, client_class::kEdit, client_class::kButton}) {
    Register(plain, PlainProc);
  }
  Register(kControlClass, ControlProc);
}

void OpenRoom(const std::wstring& room) {
  std::vector<std::string> words{std::string(room.begin(), room.end())};  // a plain ASCII name
  words.insert(words.end(), client_class::kChatRoom.begin(), client_class::kChatRoom.end());
  OpenDocument(words);
}

}  // namespace

}  // namespace vulser::standin

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace vulser::standin;
  g_client.instance = instance;
  const std::wstring room = ReadArguments();
  g_client.pendingMessage = RegisterWindowMessageA(kPendingMessage);
  RegisterClasses();

  g_client.frame = CreateWindowExA(0, client_class::kFrame, "stand-in chat client",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 300, 60, 520, 330, nullptr,
                                   nullptr, instance, nullptr);
  g_client.control = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (g_client.frame == nullptr || g_client.control == nullptr) return 1;
  if (!room.empty()) OpenRoom(room);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateMDISysAccel(g_client.mdi, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DestroyWindow(g_client.control);
  if (g_client.log != nullptr) std::fclose(g_client.log);
  return 0;
}
