// What the engine inside the chat client (enter/engine.h) needs of Windows,
// for the boxes of the thread it runs in: the hook DLL's port. It throws
// nothing, and allocates only blocks of the process heap for one Enter's
// line, freed before the box sees the Enter.
#pragma once

#include "enter/engine.h"
#include "text/box_text.h"
#include "wincommon/random.h"
#include "wincommon/wire.h"

#include <windows.h>

namespace vulser::hookdll {

using enter::Window;

#ifdef VULSER_HOOK_TRACE
// The test build's record of what each Enter does: one line per event,
// appended to the file that the variable VULSER_HOOK_TRACE names.
inline void Trace(const char* event) {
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

inline HWND Handle(Window window) { return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window)); }
inline Window Value(HWND window) { return reinterpret_cast<ULONG_PTR>(window); }

// A block of the process heap, freed when it goes.
class Block {
 public:
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { Free(); }
  // `bytes` zeroed bytes and one more, or nullptr.
  char* Take(SIZE_T bytes) {
    Free();
    p_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes + 1));
    size_ = p_ != nullptr ? bytes : 0;
    return p_;
  }
  char* Data() const { return p_; }
  SIZE_T Size() const { return size_; }

 private:
  void Free() {
    if (p_ != nullptr) HeapFree(GetProcessHeap(), 0, p_);
    p_ = nullptr;
    size_ = 0;
  }
  char* p_ = nullptr;
  SIZE_T size_ = 0;
};

// Our subclass, in as many layers as one box may need (enter::kMaxLayers):
// each time another add-on cuts ours out of the box's chain, ours goes on
// top once more, with a procedure of its own, so that each layer knows the
// procedure it found. Their procedures (subclass.cpp):
extern const WNDPROC kLayerProcs[enter::kMaxLayers];

// What the engine needs of Windows, for the boxes of the thread it runs in.
struct Win32Port {
  struct Handles {
    HANDLE owner;          // our program's process, held open: its id stays its own
    HANDLE wait;           // the thread pool's wait for its end; nullptr: looked at each time
    volatile LONG* ended;  // set by that wait once the process has ended (the process heap's)
  };
  struct BoxData {
    int layers;                  // how many times ours went on the box
    WNDPROC previous[enter::kMaxLayers];   // the procedure each layer found there
    bool unicode[enter::kMaxLayers];       // whether it went on as a Unicode procedure
  };
  using Watcher = enter::Watcher<Handles>;
  class Text {
   public:
    explicit Text(Win32Port&) {}
    std::string_view View() const { return {block_.Data(), block_.Size()}; }
    char* Reserve(std::size_t bytes) { return block_.Take(bytes); }

   private:
    Block block_;
  };

  bool DrawSecret(enter::Secret& secret) { return wincommon::DrawRandom(&secret, sizeof secret); }
  bool DrawToken(std::uint64_t& token) { return wincommon::DrawRandom(&token, sizeof token); }
  // The keys and this thread's service window go to the controller's
  // window alone: the caller has checked that our program owns it.
  enter::Answer Confirm(Window controller, Window box, std::uint32_t number, const enter::Keys& keys) {
    wire::ConfirmRequest request{box, number, 0, keys, Value(service)};
    COPYDATASTRUCT copy{wire::kConfirmData, sizeof request, &request};
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(Handle(controller), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, enter::kConfirmWaitMs, &answer)) {
      return Unanswered(controller);
    }
    return answer == static_cast<DWORD_PTR>(wire::kConfirmed) ? enter::Answer::kYes : enter::Answer::kNo;
  }
  // A window that is gone, or went while we waited, answers no; one that
  // is there did not answer in time.
  static enter::Answer Unanswered(Window window) {
    return ::IsWindow(Handle(window)) ? enter::Answer::kLate : enter::Answer::kNo;
  }
  // The end of our program is learnt from a wait of the thread pool, not
  // asked of the system on every Enter (a call into the Wine server, which
  // costs as much as the whole Enter there). The DLL is pinned: the wait's
  // callback cannot outlive its code.
  static VOID CALLBACK OnProgramEnd(PVOID ended, BOOLEAN) { InterlockedExchange(static_cast<LONG*>(ended), 1); }
  bool OpenProgram(Window, std::uint32_t process, Handles& handles) {
    handles = Handles{OpenProcess(SYNCHRONIZE, FALSE, process), nullptr, nullptr};
    if (handles.owner == nullptr) return false;
    handles.ended = static_cast<LONG*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(LONG)));
    if (handles.ended != nullptr &&
        !RegisterWaitForSingleObject(&handles.wait, handles.owner, OnProgramEnd, const_cast<LONG*>(handles.ended),
                                     INFINITE, WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
      handles.wait = nullptr;
    }
    return true;
  }
  void CloseProgram(Handles& handles) {
    // A callback that runs right now keeps its few bytes, for good: never
    // freed under it.
    if (handles.wait != nullptr && !UnregisterWait(handles.wait) && GetLastError() == ERROR_IO_PENDING) {
      handles.ended = nullptr;
    }
    if (handles.ended != nullptr) HeapFree(GetProcessHeap(), 0, const_cast<LONG*>(handles.ended));
    if (handles.owner != nullptr) CloseHandle(handles.owner);
    handles = Handles{};
  }
  bool ProgramEnded(const Handles& handles) const {
    if (handles.wait != nullptr) return *handles.ended != 0;
    return WaitForSingleObject(handles.owner, 0) != WAIT_TIMEOUT;
  }
  // The process id of a window cannot come back while we hold its process
  // open, as a watcher does.
  bool StillTheirs(Window window, std::uint32_t process) {
    DWORD owner = 0;
    return GetWindowThreadProcessId(Handle(window), &owner) != 0 && owner == process;
  }

  bool Subclass(Window window, BoxData& data) {
    const int layer = data.layers;
    if (layer == enter::kMaxLayers) return false;
    const HWND box = Handle(window);
    // In the box's own character set, so no text is converted on the way.
    const bool unicode = IsWindowUnicode(box) != FALSE;
    // Never on top of a layer of ours: every message would come back to us
    // for ever.
    const LONG_PTR current = unicode ? GetWindowLongPtrW(box, GWLP_WNDPROC) : GetWindowLongPtrA(box, GWLP_WNDPROC);
    for (const WNDPROC ours : kLayerProcs) {
      if (current == reinterpret_cast<LONG_PTR>(ours)) return false;
    }
    const auto proc = reinterpret_cast<LONG_PTR>(kLayerProcs[layer]);
    const LONG_PTR previous =
        unicode ? SetWindowLongPtrW(box, GWLP_WNDPROC, proc) : SetWindowLongPtrA(box, GWLP_WNDPROC, proc);
    if (previous == 0) return false;
    data.previous[layer] = reinterpret_cast<WNDPROC>(previous);
    data.unicode[layer] = unicode;
    data.layers = layer + 1;
    return true;
  }
  // Our newest layer answers; the box's own procedure does not.
  bool StillSubclassed(Window box, const BoxData&) {
    return SendMessageW(Handle(box), wire::Registered().watching, 0, 0) != 0;
  }
  bool IsWindow(Window window) { return ::IsWindow(Handle(window)) != FALSE; }

  // Read wide: Windows converts the box's text from its own code page,
  // whatever that is, and counts in characters.
  char FirstChar(Window box) {
    wchar_t first[2] = {};
    SendMessageW(Handle(box), WM_GETTEXT, 2, reinterpret_cast<LPARAM>(first));
    return first[0] < 0x80 ? static_cast<char>(first[0]) : '\x80';
  }
  enter::ReadResult ReadBox(Window window, Text& out) {
    const HWND box = Handle(window);
    LRESULT length = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    if (IsWindowUnicode(box) == FALSE) {
      length = vulser::boxtext::BoxTextLength(length, SendMessageA(box, WM_GETTEXTLENGTH, 0, 0));
    }
    if (length < 0) return enter::ReadResult::kFailed;
    if (static_cast<std::size_t>(length) > enter::kMaxFadedLine) return enter::ReadResult::kTooLong;
    Block wide;
    const SIZE_T chars = vulser::boxtext::BoxTextBuffer(static_cast<std::size_t>(length));
    if (wide.Take(chars * sizeof(WCHAR)) == nullptr) return enter::ReadResult::kFailed;
    auto* text = reinterpret_cast<WCHAR*>(wide.Data());
    // What the box copied, however long it said it was.
    LRESULT copied = SendMessageW(box, WM_GETTEXT, chars, reinterpret_cast<LPARAM>(text));
    if (copied < 0 || static_cast<SIZE_T>(copied) >= chars) copied = static_cast<LRESULT>(chars - 1);
    const int n = static_cast<int>(copied);
    const int bytes = n == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
    if (n != 0 && bytes <= 0) return enter::ReadResult::kFailed;
    char* utf8 = out.Reserve(static_cast<std::size_t>(bytes));
    if (utf8 == nullptr) return enter::ReadResult::kFailed;
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, n, utf8, bytes, nullptr, nullptr);
    return enter::ReadResult::kRead;
  }
  // Written in the code page, as our program writes what crosses to the box.
  void WriteBox(Window box, std::string_view utf8) {
    Block wide, ansi;
    const int size = static_cast<int>(utf8.size());
    const int n = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (size != 0) {
      if (n <= 0 || wide.Take(static_cast<SIZE_T>(n) * sizeof(WCHAR)) == nullptr) return;
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, reinterpret_cast<WCHAR*>(wide.Data()), n);
    }
    // One character of the code page for each of ours.
    const int kept = static_cast<int>(vulser::boxtext::OneUnitEach(reinterpret_cast<WCHAR*>(wide.Data()), n));
    const auto* chars = reinterpret_cast<const WCHAR*>(wide.Data());
    const int m = kept == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, chars, kept, nullptr, 0, nullptr, nullptr);
    if ((kept != 0 && m <= 0) || ansi.Take(static_cast<SIZE_T>(m)) == nullptr) return;
    if (m > 0) WideCharToMultiByte(CP_ACP, 0, chars, kept, ansi.Data(), m, nullptr, nullptr);
    SendMessageA(Handle(box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.Data()));
  }
  bool OwnWindow(Window window) {
    return GetWindowThreadProcessId(Handle(window), nullptr) == GetCurrentThreadId();
  }
  void SetText(Window window, const char* ansi) {
    SendMessageA(Handle(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi));
  }

  // Our program claims the report, through the service window, before it
  // answers: this thread serves that meanwhile.
  enter::Answer SendReport(const Watcher& w, std::uint64_t token, Window box, unsigned waitMs) {
    wire::ReportRequest request{box, token};
    COPYDATASTRUCT copy{wire::kReportData, sizeof request, &request};
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(Handle(w.controller), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, waitMs, &answer)) {
      return Unanswered(w.controller);
    }
    return answer == static_cast<DWORD_PTR>(wire::kReportTaken) ? enter::Answer::kYes : enter::Answer::kNo;
  }
  // The messages our program sends to this thread are served meanwhile (its
  // writes, its message box, its end), and the thread peeks at its queue at
  // every step, so that Windows never takes the client for hung.
  enter::WaitStep Wait(const Watcher& w, unsigned waitMs) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &w.handles.owner, waitMs, QS_SENDMESSAGE, 0);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return enter::WaitStep::kGone;
    MSG ignored;
    PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    return woke == WAIT_TIMEOUT ? enter::WaitStep::kTimeout : enter::WaitStep::kServed;
  }
  bool Hung(const Watcher& w) {
    return IsHungAppWindow(Handle(w.controller)) != FALSE;
  }
  // The key and the token in two halves of 32 bits, which both builds'
  // messages carry.
  void PostFaded(const Watcher& w) { PostHalves(w.controller, wire::Registered().faded, w.keys.notice); }
  void PostFrozen(Window controller, std::uint64_t token) { PostHalves(controller, wire::Registered().frozen, token); }
  static void PostHalves(Window to, UINT message, std::uint64_t value) {
    PostMessageW(Handle(to), message, static_cast<WPARAM>(value & 0xFFFFFFFFU), static_cast<LPARAM>(value >> 32));
  }
  std::uint32_t Now() { return GetTickCount(); }
  // Over the box's window, in this thread, which has the keyboard.
  void ShowMessage(Window box, const wchar_t* title, const wchar_t* text) {
    MessageBoxW(GetAncestor(Handle(box), GA_ROOT), text, title, MB_OK | MB_SETFOREGROUND);
  }
  void Trace(const char* event) { hookdll::Trace(event); }

  // This thread's service window, once the DLL made it.
  HWND service = nullptr;
};

static_assert(enter::EnterPort<Win32Port>);
using Engine = enter::EnterEngine<Win32Port>;

// The engine of the calling thread, taken for it when `take` (subclass.cpp);
// nullptr when the thread has none, or no engine is left.
Engine* EngineOf(DWORD thread, bool take);

}  // namespace vulser::hookdll
