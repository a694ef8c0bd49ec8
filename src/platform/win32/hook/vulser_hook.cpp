// The hook DLL: the Win32 side of the engine that runs inside the chat
// client (platform/inclient/enter_engine.h). A WH_GETMESSAGE hook brings it
// into a thread of the client for one posted message; there it keeps a
// hidden service window that takes later requests, and puts one subclass of
// its own on each watched box, which hands the box's messages to the
// thread's engine.
//
// This code lives in someone else's process, so it throws nothing,
// allocates only what one Enter's line needs (bounded, freed before the box
// sees the Enter), trusts no handle it is given nor any program but ours
// (run from this DLL's folder), and waits on us only while our program
// lives and takes its messages. Its subclass is the old kind, the box's
// window procedure replaced, as other add-ons of the client do it, and stays
// on the box for the box's life: another add-on may have put its own on top
// and will one day put ours back. A box nobody of ours watches any more just
// passes every message on. The box's record goes once the window system
// says the box is gone, not when a message says so: anyone can send one.
#include "hook_protocol.h"
#include "platform/box_text.h"
#include "platform/inclient/enter_engine.h"
#include "program_identity.h"

#include <windows.h>
#include <ntsecapi.h>

#include <atomic>

using namespace vulser::hookdll;
namespace inclient = vulser::inclient;
using inclient::Window;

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

HWND Handle(Window window) { return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window)); }
Window Value(HWND window) { return reinterpret_cast<ULONG_PTR>(window); }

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

// Our subclass, in as many layers as one box may need: each time another
// add-on cuts ours out of the box's chain, ours goes on top once more, with
// a procedure of its own, so that each layer knows the procedure it found.
constexpr int kLayers = 4;
template <int Layer>
LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
constexpr WNDPROC kLayerProcs[kLayers] = {&SubclassProc<0>, &SubclassProc<1>, &SubclassProc<2>, &SubclassProc<3>};

// Numbers nobody else can guess.
bool Draw(void* into, ULONG bytes) { return RtlGenRandom(into, bytes) != FALSE; }

// What the engine needs of Windows, for the boxes of the thread it runs in.
struct Win32Port {
  struct Handles {
    HANDLE owner;  // our program's process, to notice its end
  };
  struct BoxData {
    int layers;                  // how many times ours went on the box
    WNDPROC previous[kLayers];   // the procedure each layer found there
    bool unicode[kLayers];       // whether it went on as a Unicode procedure
  };
  using Watcher = inclient::Watcher<Handles>;
  class Text {
   public:
    explicit Text(Win32Port&) {}
    std::string_view View() const { return {block_.Data(), block_.Size()}; }
    char* Reserve(std::size_t bytes) { return block_.Take(bytes); }

   private:
    Block block_;
  };

  bool DrawSecret(inclient::Secret& secret) { return Draw(&secret, sizeof secret); }
  bool DrawToken(std::uint64_t& token) { return Draw(&token, sizeof token); }
  // The secret goes to the controller's window alone: the caller has
  // checked that our program owns it.
  bool Confirm(Window controller, Window box, std::uint32_t number, const inclient::Secret& secret) {
    ConfirmRequest request{box, number, 0, secret};
    COPYDATASTRUCT copy{kConfirmData, sizeof request, &request};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(Handle(controller), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                               SMTO_NORMAL | SMTO_ABORTIFHUNG, kConfirmWaitMs, &answer) != 0 &&
           answer == static_cast<DWORD_PTR>(kConfirmed);
  }
  bool OpenWatcher(Window, std::uint32_t process, Handles& handles) {
    handles.owner = OpenProcess(SYNCHRONIZE, FALSE, process);
    return handles.owner != nullptr;
  }
  void CloseWatcher(Handles& handles) {
    if (handles.owner != nullptr) CloseHandle(handles.owner);
  }
  // One look at the process, cheap enough for every Enter.
  bool OwnerGone(const Handles& handles) { return WaitForSingleObject(handles.owner, 0) != WAIT_TIMEOUT; }

  bool Subclass(Window window, BoxData& data) {
    const int layer = data.layers;
    if (layer == kLayers) return false;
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
    return SendMessageW(Handle(box), Registered().watching, 0, 0) != 0;
  }
  bool IsWindow(Window window) { return ::IsWindow(Handle(window)) != FALSE; }

  // Read wide: Windows converts the box's text from its own code page,
  // whatever that is, and counts in characters.
  char FirstChar(Window box) {
    wchar_t first[2] = {};
    SendMessageW(Handle(box), WM_GETTEXT, 2, reinterpret_cast<LPARAM>(first));
    return first[0] < 0x80 ? static_cast<char>(first[0]) : '\x80';
  }
  inclient::ReadResult ReadBox(Window window, Text& out) {
    const HWND box = Handle(window);
    LRESULT length = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    if (IsWindowUnicode(box) == FALSE) {
      length = vulser::platform::BoxTextLength(length, SendMessageA(box, WM_GETTEXTLENGTH, 0, 0));
    }
    if (length < 0) return inclient::ReadResult::kFailed;
    if (static_cast<std::size_t>(length) > inclient::kMaxFadedLine) return inclient::ReadResult::kTooLong;
    Block wide;
    const SIZE_T chars = vulser::platform::BoxTextBuffer(static_cast<std::size_t>(length));
    if (wide.Take(chars * sizeof(WCHAR)) == nullptr) return inclient::ReadResult::kFailed;
    auto* text = reinterpret_cast<WCHAR*>(wide.Data());
    // What the box copied, however long it said it was.
    LRESULT copied = SendMessageW(box, WM_GETTEXT, chars, reinterpret_cast<LPARAM>(text));
    if (copied < 0 || static_cast<SIZE_T>(copied) >= chars) copied = static_cast<LRESULT>(chars - 1);
    const int n = static_cast<int>(copied);
    const int bytes = n == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
    if (n != 0 && bytes <= 0) return inclient::ReadResult::kFailed;
    char* utf8 = out.Reserve(static_cast<std::size_t>(bytes));
    if (utf8 == nullptr) return inclient::ReadResult::kFailed;
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, n, utf8, bytes, nullptr, nullptr);
    return inclient::ReadResult::kRead;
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
    // One character of the code page for each of ours: a pair of
    // surrogates, which no ANSI code page holds, becomes one "?".
    auto* chars = reinterpret_cast<WCHAR*>(wide.Data());
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      const bool pair = chars[i] >= 0xD800 && chars[i] < 0xDC00 && i + 1 < n && chars[i + 1] >= 0xDC00 &&
                        chars[i + 1] < 0xE000;
      chars[kept++] = pair ? L'?' : chars[i];
      i += pair ? 1 : 0;
    }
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
  inclient::Answer SendReport(const Watcher& w, std::uint64_t token, Window box, unsigned waitMs) {
    ReportRequest request{box, token};
    COPYDATASTRUCT copy{kReportData, sizeof request, &request};
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(Handle(w.controller), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, waitMs, &answer)) {
      return inclient::Answer::kNoAnswer;
    }
    return answer == static_cast<DWORD_PTR>(kTaken) ? inclient::Answer::kTaken : inclient::Answer::kRefused;
  }
  // The messages our program sends to this thread are served meanwhile (its
  // writes, its message box, its end), and the thread peeks at its queue at
  // every step, so that Windows never takes the client for hung.
  inclient::WaitStep Wait(const Watcher& w, unsigned waitMs) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &w.handles.owner, waitMs, QS_SENDMESSAGE, 0);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return inclient::WaitStep::kGone;
    MSG ignored;
    PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE);
    return woke == WAIT_TIMEOUT ? inclient::WaitStep::kTimeout : inclient::WaitStep::kServed;
  }
  bool Hung(const Watcher& w) {
    return IsHungAppWindow(Handle(w.controller)) != FALSE;
  }
  bool Probe(const Watcher& w, unsigned waitMs) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(Handle(w.controller), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, waitMs, &answer) != 0;
  }
  void PostFaded(const Watcher& w, Window box) {
    PostMessageW(Handle(w.controller), Registered().faded, static_cast<WPARAM>(box), 0);
  }
  std::uint32_t Now() { return GetTickCount(); }
  // Over the box's window, in this thread, which has the keyboard.
  void ShowMessage(Window box, const wchar_t* title, const wchar_t* text) {
    MessageBoxW(GetAncestor(Handle(box), GA_ROOT), text, title, MB_OK | MB_SETFOREGROUND);
  }
  void Trace(const char* event) { ::Trace(event); }
};

static_assert(inclient::EnterPort<Win32Port>);
using Engine = inclient::EnterEngine<Win32Port>;

// One engine for each thread of the client that has boxes of ours: more
// than the client will ever have. A thread's engine stays with its id.
struct ThreadEngine {
  std::atomic<DWORD> thread;
  Engine engine;
};
ThreadEngine g_threads[8];

Engine* EngineOf(DWORD thread, bool take) {
  for (ThreadEngine& t : g_threads) {
    if (t.thread.load() == thread) return &t.engine;
  }
  if (!take) return nullptr;
  for (ThreadEngine& t : g_threads) {
    DWORD free = 0;
    if (t.thread.compare_exchange_strong(free, thread)) return &t.engine;
  }
  return nullptr;
}

Engine* ThisThreadsEngine() { return EngineOf(GetCurrentThreadId(), false); }

LRESULT CallLayer(const Win32Port::BoxData& data, int layer, HWND box, UINT message, WPARAM wParam,
                  LPARAM lParam) {
  const WNDPROC previous = data.previous[layer];
  return data.unicode[layer] ? CallWindowProcW(previous, box, message, wParam, lParam)
                             : CallWindowProcA(previous, box, message, wParam, lParam);
}

LRESULT Subclassed(int layer, HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  Engine* engine = ThisThreadsEngine();
  Engine::Box* record = engine != nullptr ? engine->Find(Value(box)) : nullptr;
  // Only a caller that kept our procedure past the box's end gets here.
  if (record == nullptr || layer >= record->data.layers) return DefWindowProcW(box, message, wParam, lParam);
  // A layer of ours that was cut out of the chain, still called by someone
  // who kept it: only the newest acts, the others pass everything on.
  if (layer != record->data.layers - 1) return CallLayer(record->data, layer, box, message, wParam, lParam);
  if (message == Registered().watching) {
    return engine->Watching(Value(box), Value(reinterpret_cast<HWND>(wParam))) ? kWatching : kSubclassed;
  }
  if (message == Registered().detach) {
    // An attach that our program gave up on, undone.
    engine->Unwatch(Value(box), Value(reinterpret_cast<HWND>(wParam)), static_cast<DWORD>(lParam));
    return 0;
  }
  const auto kind = message == WM_CHAR && wParam == 13 ? inclient::Message::kEnter : inclient::Message::kOther;
  LRESULT result = 0;
  engine->Deliver(*record, kind, [&] { result = CallLayer(record->data, layer, box, message, wParam, lParam); });
  return result;
}

template <int Layer>
LRESULT CALLBACK SubclassProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  return Subclassed(Layer, box, message, wParam, lParam);
}

// Whether the process runs a program from the folder this DLL was loaded
// from, as our program does: any other is a stranger, whatever its windows.
bool RunsBesideUs(DWORD processId) {
  HMODULE self = nullptr;
  wchar_t ours[MAX_PATH];
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&SubclassProc<0>), &self)) {
    return false;
  }
  const DWORD ourLength = GetModuleFileNameW(self, ours, MAX_PATH);
  return ourLength > 0 && ourLength < MAX_PATH && RunsFromFolderOf(processId, ours);
}

// A live window of our controller's class in another process: where the
// answer to an attach goes. Whether that process runs our program is
// another question (RunsBesideUs).
bool OfControllerClass(HWND window, DWORD* processId) {
  wchar_t name[64] = {};
  return GetWindowThreadProcessId(window, processId) != 0 && *processId != GetCurrentProcessId() &&
         GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, kControllerClass) == 0;
}

bool OfThisThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

// The box, of this thread, watched for the controller from now on. The
// answer: kWatching, kNotOurProgram, or 0 for any other refusal.
LRESULT Watch(HWND box, HWND controller, DWORD number) {
  DWORD processId = 0;
  if (!OfThisThread(box) || !OfControllerClass(controller, &processId)) return 0;
  if (!RunsBesideUs(processId)) return kNotOurProgram;
  Engine* engine = EngineOf(GetCurrentThreadId(), true);
  return engine != nullptr && engine->Watch(Value(box), Value(controller), processId, number) ? kWatching : 0;
}

// An attach or a detach sent to the service window.
LRESULT WatchRequested(Engine& engine, const COPYDATASTRUCT& data) {
  if (data.cbData != sizeof(WatchRequest) || data.lpData == nullptr) return 0;
  WatchRequest request;
  CopyMemory(&request, data.lpData, sizeof request);
  const auto box = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.box));
  const auto controller = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.controller));
  if (data.dwData == kAttachData) return Watch(box, controller, request.number);
  if (OfThisThread(box)) engine.Unwatch(request.box, request.controller, request.number);
  return kWatching;
}

// A request of exactly one fixed size, copied out of the message.
template <class Request>
bool Read(const COPYDATASTRUCT& data, Request& request) {
  if (data.cbData != sizeof request || data.lpData == nullptr) return false;
  CopyMemory(&request, data.lpData, sizeof request);
  return true;
}

// A message box for our program, in this thread, which has the keyboard.
LRESULT ShowMessage(Engine& engine, const COPYDATASTRUCT& data) {
  MessageRequest request{};
  if (!Read(data, request)) return 0;
  request.title[ARRAYSIZE(request.title) - 1] = L'\0';
  request.text[ARRAYSIZE(request.text) - 1] = L'\0';
  return engine.ShowMessage(request.token, request.title, request.text) ? kShown : 0;
}

// A text for a window of this thread: the request, then the text, NUL-ended.
LRESULT WriteText(Engine& engine, const COPYDATASTRUCT& data) {
  const auto* bytes = static_cast<const char*>(data.lpData);
  WriteRequest request{};
  if (bytes == nullptr || data.cbData <= sizeof request || bytes[data.cbData - 1] != '\0') return 0;
  CopyMemory(&request, bytes, sizeof request);
  return engine.Write(request.token, request.window, bytes + sizeof request) ? kWritten : 0;
}

// What our program wants of a box of this thread, with the watcher's secret.
LRESULT Told(Engine& engine, const COPYDATASTRUCT& data) {
  TellRequest request;
  return Read(data, request) && engine.Tell(request.box, request.controller, request.secret, request.serial,
                                            request.state)
             ? kToldTaken
             : 0;
}

LRESULT CALLBACK ServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcW(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  Engine* engine = EngineOf(GetCurrentThreadId(), true);
  if (data == nullptr || engine == nullptr) return 0;
  if (data->dwData == kShowMessageData) return ShowMessage(*engine, *data);
  if (data->dwData == kWriteTextData) return WriteText(*engine, *data);
  if (data->dwData == kTellData) return Told(*engine, *data);
  TokenRequest token;
  if (data->dwData == kClaimData) return Read(*data, token) && engine->Claim(token.token) ? kClaimed : 0;
  if (data->dwData == kDoneData) return Read(*data, token) && engine->Done(token.token) ? kClaimed : 0;
  if (data->dwData == kAttachData || data->dwData == kDetachData) return WatchRequested(*engine, *data);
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
LRESULT StartWatch(HWND box, HWND controller, DWORD number) {
  HMODULE self = nullptr;
  if (!OfThisThread(box) ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&SubclassProc<0>), &self) ||
      !HaveService(self)) {
    return 0;
  }
  return Watch(box, controller, number);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VulserGetMessage(int code, WPARAM removal, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == Registered().attach) {
    const HWND controller = reinterpret_cast<HWND>(msg->wParam);
    const LRESULT answer = StartWatch(msg->hwnd, controller, static_cast<DWORD>(msg->lParam));
    DWORD processId = 0;
    if (OfControllerClass(controller, &processId)) {
      PostMessageW(controller, Registered().attached, reinterpret_cast<WPARAM>(msg->hwnd), answer);
    }
    msg->message = WM_NULL;  // the box never sees it
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
