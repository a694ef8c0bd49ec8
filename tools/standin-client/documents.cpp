#include "documents.h"

#include "boxes.h"
#include "client_state.h"
#include "line_log.h"
#include "standin_control.h"
#include "platform/chat_client_classes.h"

namespace vulser::standin {

namespace {

namespace client_class = platform::client_class;

std::string NameOf(HWND document) {
  for (const auto& [name, hwnd] : g_client.documents) {
    if (hwnd == document) return name;
  }
  return {};
}

// The first child of a document that passes the test.
HWND ChildOf(HWND document, bool (*is)(HWND)) {
  for (HWND child = document ? GetWindow(document, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (is(child)) return child;
  }
  return nullptr;
}

// A room passes the keyboard on to its input box.
void FocusInputBox(HWND document) {
  if (const HWND box = RoomBoxOf(document); box != nullptr) SetFocus(box);
}

// Children go where a chat room has them: the display across the top, the
// input box under it, the member list at the right, the button below.
RECT PlaceOf(const std::string& cls, int richBoxes) {
  if (cls == client_class::kRichText) return richBoxes == 1 ? RECT{4, 4, 300, 150} : RECT{4, 156, 300, 190};
  if (cls == client_class::kListbox) return RECT{306, 4, 400, 150};
  return RECT{306, 156, 400, 190};
}

bool CreateMdiClient(HWND frame) {
  CLIENTCREATESTRUCT ccs{};
  ccs.idFirstChild = 100;
  g_client.mdi = CreateWindowExA(WS_EX_CLIENTEDGE, client_class::kMdiClient, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, frame, nullptr, g_client.instance,
                                 &ccs);
  return g_client.mdi != nullptr;
}

}  // namespace

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return CreateMdiClient(hwnd) ? 0 : -1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefFrameProcA(hwnd, g_client.mdi, message, wParam, lParam);
  }
}

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = DefMDIChildProcA(hwnd, message, wParam, lParam);
  if (message == WM_SETFOCUS) FocusInputBox(hwnd);
  return result;
}

bool OpenDocument(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || g_client.mdi == nullptr) return false;
  CloseDocument(words[0]);
  MDICREATESTRUCTA mc{};
  mc.szClass = client_class::kChild;
  mc.szTitle = words[0].c_str();
  mc.hOwner = g_client.instance;
  mc.x = mc.y = CW_USEDEFAULT;
  mc.cx = 420;
  mc.cy = 230;
  const HWND document =
      reinterpret_cast<HWND>(SendMessageA(g_client.mdi, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  if (document == nullptr) return false;
  int richBoxes = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const bool rich = lstrcmpiA(words[i].c_str(), client_class::kRichText) == 0;
    richBoxes += rich;
    const RECT r = PlaceOf(rich ? client_class::kRichText : words[i], richBoxes);
    const HWND child = CreateWindowExA(0, words[i].c_str(), "", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, document, nullptr, g_client.instance,
                                       nullptr);
    if (child == nullptr) continue;
    if (rich) MakeBox(child, richBoxes == 2);
    // Each new child goes below the others, so they stay in the order given.
    SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  g_client.documents[words[0]] = document;
  // It took the keyboard when it opened, before it had an input box.
  if (GetFocus() == document) FocusInputBox(document);
  return true;
}

bool BringToFront(const std::string& name) {
  const auto it = g_client.documents.find(name);
  if (it == g_client.documents.end()) return false;
  SendMessageA(g_client.mdi, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(it->second), 0);
  SetWindowPos(it->second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return true;
}

void CloseDocument(const std::string& name) {
  const auto it = g_client.documents.find(name);
  if (it == g_client.documents.end()) return;
  SendMessageA(g_client.mdi, WM_MDIDESTROY, reinterpret_cast<WPARAM>(it->second), 0);
  g_client.documents.erase(it);
}

HWND TopDocument() { return g_client.mdi == nullptr ? nullptr : GetWindow(g_client.mdi, GW_CHILD); }

// The second rich-text box of a document, the input box.
HWND RoomBoxOf(HWND document) { return ChildOf(document, IsInputBox); }

void KeyAfterEnd(char key) {
  if (g_client.log != nullptr) LogLine(g_client.log, kAfterEnd, std::string(1, key), -1);
}

void Received(HWND box, const std::string& line, long long enterMicros) {
  const HWND document = GetParent(box);
  if (const HWND display = ChildOf(document, IsDisplay); display != nullptr) ShowLine(display, line);
  if (g_client.log != nullptr) LogLine(g_client.log, NameOf(document), line, enterMicros);
}

}  // namespace vulser::standin
