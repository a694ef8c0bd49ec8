// Scenarios on the in-memory desktop: its chat client, window system and
// hooks, on its simulated clock.
#include "stage.h"

namespace vulser::scenario {

namespace {

class MemoryStage final : public Stage {
 public:
  explicit MemoryStage(sim::SimDesktop& desktop) : d_(desktop) {}

  platform::WindowSystem& Windows() override { return d_; }
  platform::EventLoop& Events() override { return d_; }
  platform::HookFactory& Hooks() override { return d_; }
  bool Simulated() const override { return true; }

  void StartClient() override { d_.StartClient(); }
  void QuitClient() override { d_.QuitClient(); }
  void OpenDocument(const std::string& name, const std::vector<std::string>& classes) override {
    d_.OpenDocument(name, classes);
  }
  void BringDocumentToTop(const std::string& name) override { d_.BringDocumentToTop(name); }
  void CloseDocument(const std::string& name) override { d_.CloseDocument(name); }

  // Between two keys our program takes what the client posted to it.
  void Type(const std::string& ansi) override {
    for (unsigned char c : ansi) {
      d_.SendMessageA(d_.InputBoxOf(d_.TopDocument()), platform::kWmChar, c, 0);
      d_.DoEvents();
    }
  }
  void SetBox(const std::string& ansi) override { d_.SetText(d_.InputBoxOf(d_.TopDocument()), ansi); }
  void OverReport(int extra) override { d_.SetOverReport(d_.InputBoxOf(d_.TopDocument()), extra); }
  std::vector<std::string> Received() override { return d_.Received(); }
  std::string BoxText() override { return d_.Text(d_.InputBoxOf(d_.TopChatRoom())); }
  std::string DisplayText() override { return d_.Text(d_.DisplayOf(d_.TopChatRoom())); }

  void Wait(double seconds) override { d_.Wait(seconds); }
  void After(double seconds, std::function<void()> action) override { d_.At(d_.Now() + seconds, std::move(action)); }

 private:
  sim::SimDesktop& d_;
};

}  // namespace

std::unique_ptr<Stage> MakeMemoryStage(sim::SimDesktop& desktop) { return std::make_unique<MemoryStage>(desktop); }

}  // namespace vulser::scenario
