// The channel of our program's hooks to our DLL in the chat client (see
// wincommon/wire.h): the controller window the DLL reports to, the
// requests to watch a box or stop and what we tell the DLL of each box,
// and each hook object's window for tools. Which box is watched when is
// the controller's business (enter/controller.h).
//
// We know the DLL's service window in each thread of the client only from
// the DLL itself, and believe it only of a window of that class in that
// thread; a name anyone can give a window finds nothing here.
#pragma once

#include "enter/controller.h"
#include "wincommon/wire.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vulser::win32 {

// Why the client does not watch a box for us: Windows keeps our DLL out of
// it (with Windows' error), or the DLL cannot tell that we are the program
// beside it.
enum class Refusal { kKeptOut, kNotOurProgram };

class Channel final : public enter::HookChannel {
 public:
  // `refused` runs when the client refuses to watch a box for us, with why.
  Channel(HMODULE module, HOOKPROC proc, std::function<void(Refusal, unsigned long error)> refused);
  ~Channel() override;

  enter::HookController& Controller() { return controller_; }

  bool Renew() override;
  bool Watch(platform::Hwnd box, std::uint32_t number) override;
  void Unwatch(platform::Hwnd box, std::uint32_t number) override;
  bool StillWatched(platform::Hwnd box) override;
  bool IsWindow(platform::Hwnd window) override { return ::IsWindow(reinterpret_cast<HWND>(window)) != FALSE; }
  bool DrawNumber(std::uint32_t& number) override;
  bool Tell(platform::Hwnd box, const enter::Secret& secret, std::uint64_t serial,
            const enter::BoxState& state) override;
  std::optional<bool> Write(platform::Hwnd box, std::uint64_t token, platform::Hwnd window, const char* ansi) override;
  // The client's thread has the keyboard: the box gets it at once.
  std::optional<bool> ShowMessage(platform::Hwnd box, std::uint64_t token, const std::string& text,
                                  const std::string& title) override;
  // Each hook has a hidden window titled with its name, which tells tools
  // the window it watches.
  void HookMade(platform::MessageHook& hook, const std::string& name) override;
  void HookGone(platform::MessageHook& hook) override;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK HookWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT OnCopyData(const COPYDATASTRUCT& data);
  LRESULT OnConfirm(const wire::ConfirmRequest& confirm);
  // A report from the DLL: claimed from it, then our handlers run.
  void OnReport(const wire::ReportRequest& report);
  void OnWatchAnswer(HWND box, HWND service);

  // The DLL's service window in a thread of the client, as the DLL gave it
  // to us and only while it is that; nullptr when we know none.
  HWND ServiceOf(DWORD thread);
  // The service of the report from this box whose handlers run now.
  HWND ServiceOfReport(platform::Hwnd box) const;
  // A window the DLL (or anybody) says is the service of that thread, kept
  // if it is; whether it is.
  bool Learn(DWORD thread, HWND service);
  // Brings the DLL into the box's thread with the hook, for its service
  // window there, asking it for the watch with that number there too
  // unless it is 0; whether it came.
  bool BringIn(HWND box, DWORD thread, DWORD number);
  // Whether our subclass on the box says it watches it for us; nothing
  // when the box does not answer in time.
  std::optional<bool> WatchedFor(HWND box);
  // A request for a service window; its answer, 0 when there is none.
  LRESULT SendToService(HWND service, ULONG_PTR kind, const void* data, DWORD size, unsigned waitMs);
  LRESULT SendWatchRequest(ULONG_PTR kind, HWND box, DWORD number, unsigned waitMs);
  // We were too late for something a DLL of ours waited on, which froze us
  // and posted us this token: sent back at once to every service we know,
  // and again whenever we learn another thread's service or ask for a
  // watch, until one has heard.
  void Thaw(std::uint64_t token);
  void SendThaws();

  HMODULE module_;
  HOOKPROC proc_;
  std::function<void(Refusal, unsigned long error)> refused_;
  enter::HookController controller_;
  HWND window_ = nullptr;
  std::vector<std::pair<platform::MessageHook*, HWND>> hookWindows_;
  std::vector<std::pair<DWORD, HWND>> services_;       // by thread of the client
  std::vector<std::uint64_t> thaws_;                    // tokens not yet heard back
  std::vector<std::pair<platform::Hwnd, HWND>> reports_;  // whose handlers run, innermost last, with their service
  HWND bringing_ = nullptr;  // the box we bring the DLL in for now: the only one whose watch answer counts
  HWND answered_ = nullptr;  // the box of the last watch answer heard
};

}  // namespace vulser::win32
