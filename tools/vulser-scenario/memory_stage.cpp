// Scenarios on the in-memory desktop: its chat client, window system and
// hooks, on its simulated clock.
#include "stage.h"

namespace vulser::scenario {

namespace {

class MemoryStage final : public Stage {
 public:
  explicit MemoryStage(sim::SimDesktop& desktop) : d_(desktop) {}

  // Our first program's view of the desktop, and its hooks.
  platform::WindowSystem& Windows() override { return d_.FirstProgram(); }
  platform::EventLoop& Events() override { return d_; }
  platform::HookFactory& Hooks() override { return d_.FirstProgram().Hooks(); }
  bool Simulated() const override { return true; }

  void StartClient() override { d_.client.Start(); }
  void QuitClient() override { d_.client.Quit(); }
  void OpenDocument(const std::string& name, const std::vector<std::string>& classes) override {
    d_.client.OpenDocument(name, classes);
  }
  void BringDocumentToTop(const std::string& name) override { d_.client.BringDocumentToTop(name); }
  void CloseDocument(const std::string& name) override { d_.client.CloseDocument(name); }

  // Between two keys our program takes what the client posted to it.
  void Type(const std::string& ansi) override {
    for (unsigned char c : ansi) {
      d_.FirstProgram().SendMessageA(d_.client.RoomBoxOf(d_.client.TopDocument()), platform::kWmChar, c, 0);
      d_.DoEvents();
    }
  }
  void SetBox(const std::string& ansi) override { d_.windows.SetText(d_.client.RoomBoxOf(d_.client.TopDocument()), ansi); }
  void OverReport(int extra) override { d_.client.SetOverReport(d_.client.RoomBoxOf(d_.client.TopDocument()), extra); }
  std::vector<std::string> Received() override { return d_.client.Received(); }
  std::string BoxText() override { return d_.windows.Text(d_.client.TopRoomBox()); }
  std::string DisplayText() override { return d_.windows.Text(d_.client.DisplayOf(d_.client.TopChatRoom())); }

  void Wait(double seconds) override { d_.Wait(seconds); }
  void After(double seconds, std::function<void()> action) override {
    d_.clock.At(d_.Now() + seconds, std::move(action));
  }

 private:
  sim::SimDesktop& d_;
};

}  // namespace

std::unique_ptr<Stage> MakeMemoryStage(sim::SimDesktop& desktop) { return std::make_unique<MemoryStage>(desktop); }

}  // namespace vulser::scenario
