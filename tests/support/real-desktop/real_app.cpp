#include "real-desktop/real_app.h"

#include "platform/chat_client_classes.h"
#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_store.h"
#include "real-desktop/check.h"
#include "real-desktop/processes.h"
#include "ui/layout.h"

#include <windows.h>

#include <stdexcept>

namespace vulser::real {

using check::WaitUntil;

std::uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

namespace {

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (GetDlgCtrlID(window) != search->id) return TRUE;
  search->found = window;
  return FALSE;
}

// A window painted in its own colour, kept in its user data.
LRESULT CALLBACK PatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  return 0;
}

}  // namespace

RealApp::~RealApp() {
  for (void* patch : patches_) DestroyWindow(static_cast<HWND>(patch));
  if (process_ != nullptr) {
    // Its end also ends a message still being handled.
    TerminateProcess(process_, 0);
    WaitForSingleObject(process_, 5000);
    CloseHandle(process_);
  }
  if (sending_ != nullptr) {
    WaitForSingleObject(sending_, 5000);
    CloseHandle(sending_);
  }
}

double RealApp::Start() {
  // It keeps its fades under our tests' own key, never the user's.
  SetEnvironmentVariableW(win32::kTestStoreVariable, L"1");
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!StartProcess(path_, {}, pi)) throw std::runtime_error("cannot start the program");
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  id_ = pi.dwProcessId;
  if (!WaitUntil([this] { return (form_ = Shown(win32::kFormClass)) != nullptr || Ended(); }) || form_ == nullptr) {
    throw std::runtime_error("the toolbar did not show");
  }
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
}

bool RealApp::ShowColour(int x, int y, std::uint32_t colour) {
  if (ScreenPixel(x, y) == CLR_INVALID) return false;
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PatchProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"tovrek-vulser.patch";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND patch = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"tovrek-vulser.patch", L"",
                               WS_POPUP, x - 3, y - 3, 7, 7, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (patch == nullptr) throw std::runtime_error("cannot make a colour patch");
  patches_.push_back(patch);
  SetWindowLongPtrW(patch, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  ShowWindow(patch, SW_SHOWNOACTIVATE);
  UpdateWindow(patch);
  if (!WaitUntil([=] { return ScreenPixel(x, y) == colour; })) {
    throw std::runtime_error("the colour patch does not show on the screen");
  }
  return true;
}

bool RealApp::Ended() { return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

namespace {

// A shown top-level window of that process and class, or 0.
HWND ShownBy(const wchar_t* className, DWORD processId) {
  for (HWND w : WindowsOf(processId, className)) {
    if (IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The chat client's process: the program shows the command list there.
DWORD ClientProcess() {
  DWORD pid = 0;
  const HWND frame = FindWindowA(platform::client_class::kFrame, nullptr);
  return frame != nullptr && GetWindowThreadProcessId(frame, &pid) ? pid : 0;
}

}  // namespace

void* RealApp::Shown(const wchar_t* className) { return ShownBy(className, id_); }

void* RealApp::Capture() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(static_cast<HWND>(form_), nullptr);
  return thread != 0 && GetGUIThreadInfo(thread, &info) ? info.hwndCapture : nullptr;
}

void* ControlOf(void* form, const std::string& name) {
  const auto& controls = ui::VulseLayout().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name != name) continue;
    // Labels of the title strip sit inside it: search the whole tree.
    ChildSearch search{win32::kFirstControlId + static_cast<int>(i), nullptr};
    EnumChildWindows(static_cast<HWND>(form), FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  return nullptr;
}

void* RealApp::Control(const std::string& name) {
  if (const auto it = controls_.find(name); it != controls_.end()) return it->second;
  void* found = ControlOf(form_, name);
  return found == nullptr ? nullptr : controls_[name] = found;
}

namespace {

struct Delivery {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

DWORD WINAPI Deliver(void* data) {
  const Delivery d = *static_cast<Delivery*>(data);
  delete static_cast<Delivery*>(data);
  SendMessageW(d.window, d.message, d.wParam, d.lParam);
  return 0;
}

}  // namespace

void RealApp::Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  Settle();
  auto* delivery = new Delivery{static_cast<HWND>(window), message, wParam, lParam};
  sending_ = CreateThread(nullptr, 0, Deliver, delivery, 0, nullptr);
  if (sending_ == nullptr) {
    delete delivery;
    throw std::runtime_error("cannot start a thread");
  }
  Settle();
}

bool RealApp::AnswerDialogs() {
  // Waits until the window answered is gone, so no box is answered twice.
  const auto close = [](HWND window, WPARAM command) {
    PostMessageW(window, WM_COMMAND, command, 0);
    if (!WaitUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); })) {
      throw std::runtime_error("the program's dialog does not close");
    }
  };
  if (HWND prompt = static_cast<HWND>(Shown(win32::kPromptClass)); prompt != nullptr) {
    std::string answer;
    if (!answers.empty()) answer = std::move(answers.front()), answers.pop_front();
    SetDlgItemTextW(prompt, win32::kPromptEditId, win32::Widen(answer).c_str());
    close(prompt, answer.empty() ? IDCANCEL : IDOK);
    return true;
  }
  HWND box = static_cast<HWND>(Shown(kMessageBoxClass));
  if (box == nullptr) box = ShownBy(kMessageBoxClass, ClientProcess());
  if (box != nullptr) {
    // The user reads it first.
    if (box != reading_) reading_ = box, readSince_ = GetTickCount();
    if (GetTickCount() - readSince_ < messageWaitMs) return false;
    wchar_t text[4096] = {};
    // The text's control: 0xFFFF on Windows, 100 under Wine.
    if (GetDlgItemTextW(box, 0xFFFF, text, 4096) == 0) GetDlgItemTextW(box, 100, text, 4096);
    messages.push_back(win32::Narrow(text));
    close(box, IDOK);
    return true;
  }
  return false;
}

void RealApp::Settle() {
  if (sending_ == nullptr) return;
  const auto handled = [this] { return WaitForSingleObject(sending_, 0) == WAIT_OBJECT_0; };
  if (!WaitUntil([&] { return handled() || (!AnswerDialogs() && Shown(kMenuClass) != nullptr); })) {
    throw std::runtime_error("the program does not finish handling a message");
  }
  if (handled()) {
    CloseHandle(sending_);
    sending_ = nullptr;
  }
}

}  // namespace vulser::real
