// The hook DLL. It runs inside the chat client: a WH_GETMESSAGE hook brings
// it into a thread of the client for one posted message; there it keeps a
// hidden service window that takes later requests, and puts one subclass of
// its own on each watched box. The subclass keeps the box's watchers (the
// controllers of our programs, newest first) and serves each of them on an
// Enter, before the box sees it, as the program publishes: an ordinary line
// is faded right here where the program's auto-fade is on, and only a line
// its handlers act on is reported to it.
//
// This code lives in someone else's process, so it throws nothing,
// allocates only what one Enter's line needs (bounded, freed before the box
// sees the Enter), trusts no handle it is given nor any program but ours
// (run from this DLL's folder), takes our handlers' writes only while the
// client waits on their report, and waits on us only while our program
// lives and takes its messages. Its subclass is the old kind,
// the box's window procedure replaced, as other add-ons of the client do
// it, and stays on the box until WM_NCDESTROY: another add-on may have put
// its own on top and will one day put ours back. A box nobody of ours
// watches any more just passes every message on.
#include "hook_protocol.h"
#include "published_state.h"
#include "watch_table.h"

#include <windows.h>
#include <ntsecapi.h>
// psapi.dll's own entry points, which Windows XP has (not kernel32's K32 ones).
#define PSAPI_VERSION 1
#include <psapi.h>

using namespace vulser::hook;
namespace autofade = vulser::autofade;

namespace {

#ifdef VULSER_HOOK_TRACE
// The test build's record of what each Enter does: one line per event,
// appended to the file that the variable VULSER_HOOK_TRACE names.
void Trace(const char* event) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"VULSER_HOOK_TRACE", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, event, static_cast<DWORD>(lstrlenA(event)), &written, nullptr);
  WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
}
#else
inline void Trace(const char*) {}
#endif

// More programs of ours than will ever watch one box.
constexpr int kMaxWatchers = 4;

struct Watcher {
  HWND controller;  // nullptr: a free slot
  HANDLE owner;     // our program's process, to notice its end
  DWORD ownerId;
  DWORD number;  // of the attach: a detach must carry it
  HANDLE section;               // what the program publishes, if it could be opened
  const PublishedState* state;  // mapped read-only
  DWORD order;  // when it attached: the newest hears the Enter first
  bool active;  // false once detached; the slot is cleared when the box is quiet
  bool frozen;  // took no report in time: probed before the next one
  bool faded;   // we faded its line here: it hears of it once the box has the Enter
};

// Everything here but `holds` and `box` is touched on the box's thread only.
struct BoxRecord {
  std::atomic<int> holds;  // the subclass, and each call of it on the stack
  std::atomic<HWND> box;   // read by every thread, looking for its own box
  WNDPROC previous;        // the procedure our subclass found on the box
  bool unicode;            // whether it was put on as a Unicode procedure
  HWND service;            // the service window of the box's thread
  int running;             // calls of the subclass for this box on the stack
  Watcher watchers[kMaxWatchers];
};

// More than any number of our programs will ever watch at once.
using Boxes = WatchTable<BoxRecord, 64>;
Boxes g_boxes;
DWORD g_order;

LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
void Unwatch(HWND box, HWND controller, DWORD number);

void Clear(Watcher& w) {
  if (w.owner != nullptr) CloseHandle(w.owner);
  if (w.state != nullptr) UnmapViewOfFile(w.state);
  if (w.section != nullptr) CloseHandle(w.section);
  w = Watcher{};
}

// Maps what the watcher's program publishes; without it, every Enter is
// reported to that program.
void OpenState(Watcher& w) {
  const auto token = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(GetPropW(w.controller, kStateProperty)));
  if (token == 0) return;
  wchar_t name[48];
  StateSectionName(name, token);
  w.section = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
  if (w.section == nullptr) return;
  w.state = static_cast<const PublishedState*>(MapViewOfFile(w.section, FILE_MAP_READ, 0, 0, sizeof(PublishedState)));
}

void Release(BoxRecord& record) {
  Boxes::Release(record, [](BoxRecord& r) {
    for (Watcher& w : r.watchers) Clear(w);
    r.box = nullptr;
    r.service = nullptr;
    r.running = 0;
  });
}

// Whether our program has ended: one look at its process, cheap enough
// for every Enter.
bool OwnerGone(const Watcher& w) { return WaitForSingleObject(w.owner, 0) != WAIT_TIMEOUT; }

// Only while no call of the subclass is on the stack: detached watchers'
// slots are cleared.
void Tidy(BoxRecord& record) {
  if (record.running != 0) return;
  for (Watcher& w : record.watchers) {
    if (w.controller != nullptr && !w.active) Clear(w);
  }
}

// The record of a box that carries our subclass.
BoxRecord* RecordOf(HWND box) {
  return box == nullptr ? nullptr : g_boxes.Find([box](const BoxRecord& r) { return r.box.load() == box; });
}

// What the service window lets the handlers of the report with this token
// do while the client waits on it: write into this thread's windows, and
// show one message box over the box.
struct ReportTicket {
  HWND box;
  DWORD token;
  bool shown;
  DWORD closedAt;  // the tick count when the user closed it
};

// Our program took the report: wait for its handlers' end, for as long as
// our program is alive and not hung. The messages it sends to this thread
// are served meanwhile, and the thread peeks at its queue every few moments
// so that Windows never takes the client for hung. Returns whether the
// handlers said they were done. However long the user reads the command
// list they asked for, the client waits; for anything else, kReportLimitMs
// at the most.
bool WaitUntilDone(HANDLE done, const Watcher& w, const ReportTicket& ticket) {
  const HANDLE waits[2] = {done, w.owner};
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(2, waits, kHungPollMs, QS_SENDMESSAGE, 0);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED) return false;
    MSG ignored;
    PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    if (woke == WAIT_TIMEOUT && (!IsWindow(w.controller) || IsHungAppWindow(w.controller))) return false;
    const DWORD since = ticket.shown ? ticket.closedAt : start;
    if (GetTickCount() - since >= kReportLimitMs) return false;
  }
}

// Tells one watcher about an Enter and, once it has taken the report,
// waits until its handlers are done. The wait ends when our program is gone
// or hung, and never depends on our busy thread answering anything. The
// waits for the reports of one Enter to be taken share `takeBudget`
// milliseconds, so that the client never goes unpeeked for long.
void Report(HWND box, Watcher& w, HWND service, DWORD& takeBudget) {
  DWORD_PTR answer = 0;
  if (w.frozen) {
    if (!SendMessageTimeoutW(w.controller, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kFrozenProbeMs, &answer)) return;
    w.frozen = false;
  }
  if (takeBudget == 0) return;
  if (IsHungAppWindow(w.controller)) return;
  DWORD token = 0;
  if (!RtlGenRandom(&token, sizeof token)) return;
  wchar_t name[48];
  ReportEventName(name, token);
  HANDLE claim = CreateEventW(nullptr, FALSE, TRUE, name);
  if (claim == nullptr) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {  // not ours: somebody else made it
    CloseHandle(claim);
    return;
  }
  // Handed out before the report goes: our handlers may write as soon as
  // they have taken it.
  ReportTicket ticket{box, token, false, 0};
  const LONG_PTR outer = SetWindowLongPtrW(service, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ticket));
  const DWORD asked = GetTickCount();
  Trace("report");
  const bool answered = SendMessageTimeoutW(w.controller, Registered().report, token, reinterpret_cast<LPARAM>(box),
                                            SMTO_NORMAL | SMTO_ABORTIFHUNG, takeBudget, &answer) != 0;
  const DWORD spent = GetTickCount() - asked;
  takeBudget = spent >= takeBudget ? 0 : takeBudget - spent;
  bool taken = answered && answer == static_cast<DWORD_PTR>(kTaken);
  if (!taken && WaitForSingleObject(claim, 0) != WAIT_OBJECT_0) {
    // Our program took the claim, but its answer came too late: it runs
    // its handlers now, so wait for them as for any taken report.
    taken = !answered;
  } else if (!taken && !answered && !OwnerGone(w)) {
    w.frozen = true;
  }
  Trace(taken ? "taken" : w.frozen ? "not taken: frozen" : "not taken");
  const bool done = taken && WaitUntilDone(claim, w, ticket);
  if (taken) Trace(done ? "done" : "given up");
  SetWindowLongPtrW(service, GWLP_USERDATA, outer);
  // Our program ended while the user read the command list it asked for:
  // the box is emptied, as it would have done, so the Enter sends nothing.
  if (taken && !done && ticket.shown) {
    Trace("box emptied");
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  }
  CloseHandle(claim);
}

std::uint64_t Value(HWND window) { return reinterpret_cast<ULONG_PTR>(window); }

// A block of the process heap for one Enter, freed when it goes.
struct Block {
  void* p = nullptr;
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (p != nullptr) HeapFree(GetProcessHeap(), 0, p);
  }
  bool Take(SIZE_T bytes) { return (p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes)) != nullptr; }
  char* Chars() const { return static_cast<char*>(p); }
};

// `size` bytes of text from one code page to another through UTF-16, as
// our program converts what crosses to the box: into `out`, NUL-ended.
// Returns the bytes in `out`, or -1.
int Recode(UINT from, const char* text, int size, UINT to, Block& wide, Block& out) {
  if (size == 0) return out.Take(1) ? 0 : -1;
  const int n = MultiByteToWideChar(from, 0, text, size, nullptr, 0);
  if (n <= 0 || !wide.Take(static_cast<SIZE_T>(n) * sizeof(WCHAR))) return -1;
  auto* chars = static_cast<WCHAR*>(wide.p);
  MultiByteToWideChar(from, 0, text, size, chars, n);
  const int m = WideCharToMultiByte(to, 0, chars, n, nullptr, 0, nullptr, nullptr);
  if (m <= 0 || !out.Take(static_cast<SIZE_T>(m) + 1)) return -1;
  WideCharToMultiByte(to, 0, chars, n, out.Chars(), m, nullptr, nullptr);
  return m;
}

char FirstByte(HWND box) {
  char first[2] = {};
  SendMessageA(box, WM_GETTEXT, sizeof first, reinterpret_cast<LPARAM>(first));
  return first[0];
}

// The auto-fade of our program, applied here: the box's line, read as the
// program reads it (its whole length, NULs where the box copied fewer),
// becomes its fade over the published swatches unless the rule leaves it
// alone. Returns whether the box was rewritten; `first` is the first byte
// the box holds then. A line longer than kMaxFadedLine goes out as typed.
bool FadeInPlace(HWND box, const autofade::Swatches& swatches, char& first) {
  const LRESULT length = SendMessageA(box, WM_GETTEXTLENGTH, 0, 0);
  if (length < 0 || length > kMaxFadedLine) {
    first = FirstByte(box);
    return false;
  }
  const int size = static_cast<int>(length);
  Block typed, wide, line, faded, wideFaded, written;
  if (!typed.Take(static_cast<SIZE_T>(size) + 1)) return false;
  SendMessageA(box, WM_GETTEXT, static_cast<WPARAM>(size) + 1, reinterpret_cast<LPARAM>(typed.p));
  first = typed.Chars()[0];
  const int lineSize = Recode(CP_ACP, typed.Chars(), size, CP_UTF8, wide, line);
  if (lineSize < 0) return false;
  const std::string_view text(line.Chars(), static_cast<std::size_t>(lineSize));
  if (autofade::LeavesAlone(text)) {
    Trace("left alone");
    return false;
  }
  const std::size_t bytes = autofade::FadedBytes(text);
  if (!faded.Take(bytes + 1)) return false;
  autofade::FadeLineInto(swatches, text, faded.Chars());
  if (Recode(CP_UTF8, faded.Chars(), static_cast<int>(bytes), CP_ACP, wideFaded, written) < 0) return false;
  SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(written.p));
  Trace("faded in place");
  first = written.Chars()[0];
  return true;
}

// One watcher's part of an Enter, as its program publishes for the box:
// the auto-fade here, without waiting on the program (it hears of it once
// the line has gone, posted), then a report only if its handlers want the
// line.
// What cannot be read or trusted is reported, as if nothing were published.
void Serve(HWND box, Watcher& w, HWND service, DWORD& takeBudget) {
  BoxState state;
  const Lookup found =
      w.state != nullptr ? Find(*w.state, w.ownerId, Value(w.controller), Value(box), state) : Lookup::kUntrusted;
  if (found == Lookup::kUntrusted) {
    Trace("state untrusted");
    return Report(box, w, service, takeBudget);
  }
  if (found == Lookup::kNotPublished) return;
  char first = 0;
  if ((state.wants & kFadeInPlace) != 0) {
    w.faded = FadeInPlace(box, state.swatches, first);
  } else if ((state.wants & kReportCommands) != 0) {
    first = FirstByte(box);
  }
  if ((state.wants & kReportEvery) != 0 || ((state.wants & kReportCommands) != 0 && first == '/')) {
    Report(box, w, service, takeBudget);
  }
}

// Each active watcher in turn, newest first. One detached meanwhile is not
// served; one attached meanwhile is served on the next Enter.
void ServeAll(HWND box, BoxRecord& record) {
  DWORD below = g_order + 1;
  DWORD takeBudget = kTakeReportMs;
  for (;;) {
    Watcher* next = nullptr;
    for (Watcher& w : record.watchers) {
      if (w.active && w.order < below && (next == nullptr || w.order > next->order)) next = &w;
    }
    if (next == nullptr) return;
    below = next->order;
    Serve(box, *next, record.service, takeBudget);
  }
}

LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxRecord* found = RecordOf(box);
  // Only a caller that kept our procedure past the box's end gets here.
  if (found == nullptr) return DefWindowProcW(box, message, wParam, lParam);
  BoxRecord& record = *found;
  if (message == Registered().detach) {
    // An attach that our program gave up on, undone.
    Unwatch(box, reinterpret_cast<HWND>(wParam), static_cast<DWORD>(lParam));
    return 0;
  }
  Boxes::Hold(record);
  ++record.running;
  const bool enter = message == WM_CHAR && wParam == 13;
  if (enter) {
    Trace("enter");
    // A program of ours that has ended is served nothing more.
    for (Watcher& w : record.watchers) {
      if (w.active && OwnerGone(w)) {
        Trace("owner gone");
        w.active = false;
      }
    }
    ServeAll(box, record);
  }
  if (message == WM_NCDESTROY) {
    // The box goes, and everything of ours on it.
    for (Watcher& w : record.watchers) w.active = false;
  }
  const LRESULT result = record.unicode ? CallWindowProcW(record.previous, box, message, wParam, lParam)
                                        : CallWindowProcA(record.previous, box, message, wParam, lParam);
  if (enter) Trace("box had the Enter");
  for (Watcher& w : record.watchers) {
    if (!w.faded) continue;
    w.faded = false;
    Trace("faded posted");
    PostMessageW(w.controller, Registered().faded, reinterpret_cast<WPARAM>(box), 0);
  }
  --record.running;
  Tidy(record);
  // The subclass's own hold; calls still on the stack keep the record until
  // they return.
  if (message == WM_NCDESTROY) Release(record);
  Release(record);
  return result;
}

// The length of a full path's folder part, with its last backslash.
int FolderLength(const wchar_t* path, DWORD length) {
  int folder = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == L'\\') folder = static_cast<int>(i) + 1;
  }
  return folder;
}

// The full path of the program the process runs, or 0. Windows Vista on
// (and Wine) says it without reading the process's memory, also of an
// elevated one; Windows XP has only psapi's way.
DWORD ProgramPath(DWORD processId, wchar_t (&path)[MAX_PATH]) {
  using QueryImage = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto query = kernel != nullptr ? reinterpret_cast<QueryImage>(reinterpret_cast<void*>(
                                             GetProcAddress(kernel, "QueryFullProcessImageNameW")))
                                       : nullptr;
  constexpr DWORD kQueryLimited = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
  const HANDLE process =
      OpenProcess(query != nullptr ? kQueryLimited : PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return 0;
  DWORD length = MAX_PATH;
  if (query != nullptr) {
    if (!query(process, 0, path, &length)) length = 0;
  } else {
    length = GetModuleFileNameExW(process, nullptr, path, MAX_PATH);
  }
  CloseHandle(process);
  return length < MAX_PATH ? length : 0;
}

// Whether the process runs a program from the folder this DLL was loaded
// from, as our program does: any other is a stranger, whatever its windows.
bool RunsBesideUs(DWORD processId) {
  HMODULE self = nullptr;
  wchar_t ours[MAX_PATH], theirs[MAX_PATH];
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&SubclassProc), &self)) {
    return false;
  }
  const DWORD ourLength = GetModuleFileNameW(self, ours, MAX_PATH);
  const DWORD theirLength = ProgramPath(processId, theirs);
  if (ourLength == 0 || ourLength >= MAX_PATH || theirLength == 0) return false;
  const int folder = FolderLength(ours, ourLength);
  if (folder == 0 || FolderLength(theirs, theirLength) != folder) return false;
  ours[folder] = theirs[folder] = L'\0';
  return lstrcmpiW(ours, theirs) == 0;
}

// The controller must be a live window of our class in another process
// that runs our program.
bool IsController(HWND window, DWORD* processId) {
  wchar_t name[64] = {};
  return GetWindowThreadProcessId(window, processId) != 0 && *processId != GetCurrentProcessId() &&
         GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, kControllerClass) == 0 && RunsBesideUs(*processId);
}

// The box, of this thread, watched for the controller from now on, newest
// first, until a detach with the same number. Attaching again while
// attached changes nothing but the number.
bool Watch(HWND box, HWND controller, DWORD number) {
  DWORD processId = 0;
  if (GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId() || !IsController(controller, &processId)) {
    return false;
  }
  BoxRecord* record = RecordOf(box);
  if (record == nullptr) {
    record = g_boxes.Take();
    if (record == nullptr) return false;
    record->service = ServiceWindow(GetCurrentThreadId());
    // In the box's own character set, so no text is converted on the way.
    record->unicode = IsWindowUnicode(box) != FALSE;
    record->box = box;
    const auto proc = reinterpret_cast<LONG_PTR>(&SubclassProc);
    const LONG_PTR previous =
        record->unicode ? SetWindowLongPtrW(box, GWLP_WNDPROC, proc) : SetWindowLongPtrA(box, GWLP_WNDPROC, proc);
    record->previous = reinterpret_cast<WNDPROC>(previous);
    if (previous == 0) {
      Release(*record);
      return false;
    }
  }
  Watcher* slot = nullptr;
  for (Watcher& w : record->watchers) {
    if (w.controller == controller && w.ownerId == processId) {
      slot = &w;
      break;
    }
    if (w.controller == nullptr && slot == nullptr) slot = &w;
  }
  if (slot != nullptr && slot->controller == nullptr) {
    slot->owner = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (slot->owner == nullptr) {
      slot = nullptr;
    } else {
      slot->controller = controller;
      OpenState(*slot);
    }
  }
  if (slot == nullptr) {
    Tidy(*record);
    return false;
  }
  if (slot->controller == nullptr || !slot->active) {
    slot->controller = controller;
    slot->ownerId = processId;
    slot->order = ++g_order;
    slot->active = true;
    slot->frozen = false;
  }
  slot->number = number;
  return true;
}

void Unwatch(HWND box, HWND controller, DWORD number) {
  BoxRecord* record = GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() ? RecordOf(box) : nullptr;
  if (record == nullptr) return;
  for (Watcher& w : record->watchers) {
    if (w.active && w.controller == controller && w.number == number) w.active = false;
  }
  Tidy(*record);
}

// An attach or a detach sent to the service window.
LRESULT WatchRequested(const COPYDATASTRUCT& data) {
  if (data.cbData != sizeof(WatchRequest) || data.lpData == nullptr) return 0;
  WatchRequest request;
  CopyMemory(&request, data.lpData, sizeof request);
  const auto box = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.box));
  const auto controller = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.controller));
  if (data.dwData == kAttachData) return Watch(box, controller, request.number) ? kWatching : 0;
  Unwatch(box, controller, request.number);
  return kWatching;
}

// The ticket of the report this thread waits on now, if any.
ReportTicket* TicketOf(HWND service) {
  return reinterpret_cast<ReportTicket*>(GetWindowLongPtrW(service, GWLP_USERDATA));
}

// A message box for our program, in this thread, which has the keyboard:
// over the box whose report this thread waits on, and only then.
LRESULT ShowMessage(HWND service, const COPYDATASTRUCT& data) {
  ReportTicket* ticket = TicketOf(service);
  MessageRequest request{};
  const bool whole = data.cbData == sizeof request && data.lpData != nullptr;
  if (whole) CopyMemory(&request, data.lpData, sizeof request);
  // Only for the report being waited on, and once.
  if (!whole || ticket == nullptr || ticket->shown || request.token != ticket->token) {
    Trace("message box refused");
    return 0;
  }
  ticket->shown = true;
  request.title[ARRAYSIZE(request.title) - 1] = L'\0';
  request.text[ARRAYSIZE(request.text) - 1] = L'\0';
  Trace("message box shown");
  MessageBoxW(GetAncestor(ticket->box, GA_ROOT), request.text, request.title, MB_OK | MB_SETFOREGROUND);
  Trace("message box closed");
  ticket->closedAt = GetTickCount();
  return kShown;
}

// A text for a window of this thread from the handlers of the report this
// thread waits on, and only then.
LRESULT WriteText(HWND service, const COPYDATASTRUCT& data) {
  const ReportTicket* ticket = TicketOf(service);
  const auto* bytes = static_cast<const char*>(data.lpData);
  WriteRequest request{};
  const bool whole = bytes != nullptr && data.cbData > sizeof request && bytes[data.cbData - 1] == '\0';
  if (whole) CopyMemory(&request, bytes, sizeof request);
  const auto window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.window));
  if (!whole || ticket == nullptr || request.token != ticket->token || !IsWindow(window) ||
      GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    Trace("write refused");
    return 0;
  }
  Trace("write");
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bytes + sizeof request));
  return kWritten;
}

LRESULT CALLBACK ServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcW(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (data == nullptr) return 0;
  if (data->dwData == kShowMessageData) return ShowMessage(window, *data);
  if (data->dwData == kWriteTextData) return WriteText(window, *data);
  if (data->dwData == kAttachData || data->dwData == kDetachData) return WatchRequested(*data);
  return 0;
}

// This thread's service window, made once.
bool HaveService(HINSTANCE self) {
  if (ServiceWindow(GetCurrentThreadId()) != nullptr) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ServiceProc;
  wc.hInstance = self;
  wc.lpszClassName = kServiceClass;
  if (RegisterClassW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  wchar_t title[16];
  ServiceTitle(title, GetCurrentThreadId());
  return CreateWindowExW(0, kServiceClass, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr) != nullptr;
}

// Brought in by the WH_GETMESSAGE hook: the DLL stays for the rest of the
// client's life (the subclass and the service window need its code), then
// watches the box.
bool StartWatch(HWND box, HWND controller, DWORD number) {
  HMODULE self = nullptr;
  if (GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId() ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&SubclassProc), &self) ||
      !HaveService(self)) {
    return false;
  }
  return Watch(box, controller, number);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VulserGetMessage(int code, WPARAM removal, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == Registered().attach) {
    const HWND controller = reinterpret_cast<HWND>(msg->wParam);
    const bool watching = StartWatch(msg->hwnd, controller, static_cast<DWORD>(msg->lParam));
    DWORD processId = 0;
    if (IsController(controller, &processId)) {
      PostMessageW(controller, Registered().attached, reinterpret_cast<WPARAM>(msg->hwnd), watching ? 1 : 0);
    }
    msg->message = WM_NULL;  // the box never sees it
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
