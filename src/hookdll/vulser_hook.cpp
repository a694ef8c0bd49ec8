// The hook DLL: the Win32 side of the engine that runs inside the chat
// client (enter/engine.h). A WH_GETMESSAGE hook brings it into a thread of
// the client for one posted message; there it keeps a hidden service window
// that takes later requests, checks who asks, and puts one subclass of its
// own on each watched box (subclass.cpp), which hands the box's messages to
// the thread's engine.
//
// This code lives in someone else's process, so it throws nothing,
// allocates only what one Enter's line needs (win32_port.h), trusts no
// handle it is given nor any program but ours (run from this DLL's folder),
// and waits on us only while our program lives and takes its messages.
#include "hookdll/win32_port.h"
#include "wincommon/program_identity.h"

using namespace vulser::hookdll;
using namespace vulser::wire;
using vulser::wincommon::RunsFromFolderOf;

namespace {

// Whether the process runs a program from the folder this DLL was loaded
// from, as our program does: any other is a stranger, whatever its windows.
bool RunsBesideUs(DWORD processId) {
  HMODULE self = nullptr;
  wchar_t ours[MAX_PATH];
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&kLayerProcs), &self)) {
    return false;
  }
  const DWORD ourLength = GetModuleFileNameW(self, ours, MAX_PATH);
  return ourLength > 0 && ourLength < MAX_PATH && RunsFromFolderOf(processId, ours);
}

// A live window of our controller's class in another process: where the
// answer to a watch request goes. Whether that process runs our program is
// another question (RunsBesideUs).
bool OfControllerClass(HWND window, DWORD* processId) {
  wchar_t name[64] = {};
  return GetWindowThreadProcessId(window, processId) != 0 && *processId != GetCurrentProcessId() &&
         GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, kControllerClass) == 0;
}

bool OfThisThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

// The box, of this thread, watched for the controller from now on. The
// answer: kWatching, kNotOurProgram, kAskedAlready while this thread waits
// on that program already (for a stranger's request in its name, maybe),
// or 0 for any other refusal.
LRESULT Watch(HWND box, HWND controller, DWORD number) {
  DWORD processId = 0;
  if (!OfThisThread(box) || !OfControllerClass(controller, &processId)) return 0;
  if (!RunsBesideUs(processId)) return kNotOurProgram;
  Engine* engine = EngineOf(GetCurrentThreadId(), true);
  if (engine == nullptr) return 0;
  if (engine->Asking(processId)) {
    Trace("watch refused: asked already");
    return kAskedAlready;
  }
  return engine->Watch(Value(box), Value(controller), processId, number) ? kWatching : 0;
}

// A watch or an unwatch sent to the service window.
LRESULT WatchRequested(Engine& engine, const COPYDATASTRUCT& data) {
  WatchRequest request;
  if (!ReadCopyData(data, request)) return 0;
  const auto box = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.box));
  const auto controller = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.controller));
  if (data.dwData == kWatchData) return Watch(box, controller, request.number);
  if (OfThisThread(box)) engine.Unwatch(request.box, request.controller, request.number);
  return kUnwatchRead;
}

// A message box for our program, in this thread, which has the keyboard.
LRESULT ShowMessage(Engine& engine, const COPYDATASTRUCT& data) {
  MessageRequest request{};
  if (!ReadCopyData(data, request)) return 0;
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
LRESULT TakeTell(Engine& engine, const COPYDATASTRUCT& data) {
  TellRequest request;
  return ReadCopyData(data, request) && engine.Tell(request.box, request.controller, request.secret, request.serial,
                                            request.state)
             ? kTellTaken
             : 0;
}

// It takes no orders, and ends with its thread.
LRESULT CALLBACK ServiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsOrder(message) || message == WM_DESTROY || message == WM_NCDESTROY) return 0;
  if (message != WM_COPYDATA) return DefWindowProcW(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  Engine* engine = EngineOf(GetCurrentThreadId(), true);
  if (data == nullptr || engine == nullptr) return 0;
  if (data->dwData == kShowMessageData) return ShowMessage(*engine, *data);
  if (data->dwData == kWriteTextData) return WriteText(*engine, *data);
  if (data->dwData == kTellData) return TakeTell(*engine, *data);
  TokenRequest token;
  if (data->dwData == kClaimData) return ReadCopyData(*data, token) && engine->Claim(token.token) ? kClaimed : 0;
  if (data->dwData == kDoneData) return ReadCopyData(*data, token) && engine->Done(token.token) ? kDone : 0;
  if (data->dwData == kThawData) return ReadCopyData(*data, token) && engine->Thawed(token.token) ? kThawed : 0;
  if (data->dwData == kWatchData || data->dwData == kUnwatchData) return WatchRequested(*engine, *data);
  return 0;
}

// This thread's service window, made once (and again, should it be gone).
HWND HaveService(HINSTANCE self) {
  Engine* engine = EngineOf(GetCurrentThreadId(), true);
  if (engine == nullptr) return nullptr;
  HWND& service = engine->port().service;
  if (IsWindow(service) && OfThisThread(service)) return service;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ServiceProc;
  wc.hInstance = self;
  wc.lpszClassName = kServiceClass;
  if (RegisterClassW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  service = CreateWindowExW(0, kServiceClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
  return service;
}

// Brought in by the WH_GETMESSAGE hook: the DLL stays for the rest of the
// client's life (the subclass and the service window need its code). Our
// program then asks the service window for the watch. Returns it, or
// nullptr.
HWND BroughtIn(HWND box) {
  HMODULE self = nullptr;
  if (!OfThisThread(box) ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&kLayerProcs), &self)) {
    return nullptr;
  }
  return HaveService(self);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VulserGetMessage(int code, WPARAM removal, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == Registered().watch) {
    const HWND controller = reinterpret_cast<HWND>(msg->wParam);
    const HWND service = BroughtIn(msg->hwnd);
    DWORD processId = 0;
    if (OfControllerClass(controller, &processId)) {
      // A watch asked for here (lParam its number) is asked at the top of
      // the client's loop, under nobody's wait: none refuses it as asked
      // already. Our program asks the box whether it took.
      if (service != nullptr && msg->lParam != 0) {
        Trace("watch through the hook");
        Watch(msg->hwnd, controller, static_cast<DWORD>(msg->lParam));
      }
      PostMessageW(controller, Registered().watchAnswer, reinterpret_cast<WPARAM>(msg->hwnd),
                   reinterpret_cast<LPARAM>(service));
    }
    msg->message = WM_NULL;  // the box never sees it
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
