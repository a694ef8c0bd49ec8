// vulser-demo: shows what the program does, on a real desktop. It starts
// the stand-in chat client with a room open and vulser.exe beside it (both
// from beside itself), waits for the toolbar's load line in the room, gives
// the swatches vivid colours and sends a faded line from the toolbar; then
// it types "/auto on" and a plain line into the room's own box, which the
// toolbar's hooks fade. Once the room shows all four lines it prints
// "ready" and leaves both programs running until a line or the end of its
// input, or until the user ends either of them; then it ends both.
#include "real-desktop/check.h"
#include "vulser-scenario/runner.h"

#include "platform/chat_client_classes.h"
#include "win32/text.h"
#include "win32/toolbar_windows.h"
#include "win32/win32_windows.h"
#include "ui/layout.h"

#include <windows.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

using vulser::scenario::BadStep;
using vulser::scenario::Mismatch;
using vulser::scenario::Runner;

// Red, green, blue of each swatch: vivid, and as vivid in the tags, which
// name them blue, green, red.
constexpr int kVivid[5][3] = {{255, 0, 0}, {255, 160, 0}, {0, 190, 0}, {0, 150, 255}, {210, 0, 255}};

// Runs the step until its expectation holds; throws its mismatch once the
// wait runs out.
void Until(Runner& runner, const std::string& step) {
  const auto holds = [&] {
    try {
      runner.Step(step);
      return true;
    } catch (const Mismatch&) {
      return false;
    }
  };
  if (!vulser::check::WaitUntil(holds)) runner.Step(step);
}

void Play(Runner& runner) {
  runner.Step("client start");
  runner.Step("room open lobby");
  runner.Step("app start");
  Until(runner, "expect lines 1");  // the toolbar's load line
  for (int k = 0; k < 5; ++k) {
    const auto& swatch = vulser::ui::kSwatches[k];
    runner.Step(std::string("press ") + swatch.label + " left");
    runner.Step(std::string("release ") + swatch.label);
    for (int c = 0; c < 3; ++c) runner.Step(std::string("scroll ") + swatch.sliders[c] + " " + std::to_string(kVivid[k][c]));
  }
  runner.Step("line type a line faded by the toolbar");
  runner.Step("line enter");
  Until(runner, "expect lines 2");
  runner.Step("box type /auto on");
  runner.Step("box enter");
  Until(runner, "expect lines 3");  // the toolbar's notice
  runner.Step("box type typed in the room and faded by auto-fade");
  runner.Step("box enter");
  Until(runner, "expect lines 4");
}

bool BothRunning() {
  const HWND toolbar = FindWindowW(vulser::win32::kFormClass, nullptr);
  return toolbar != nullptr && IsWindowVisible(toolbar) &&
         FindWindowA(vulser::platform::client_class::kFrame, nullptr) != nullptr;
}

DWORD WINAPI ReadInput(void*) {
  char c;
  DWORD read = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr);
  return 0;
}

// Until the input gives a line or ends, or either program ends, serving our
// own windows' messages meanwhile.
void Hold() {
  HANDLE input = CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr);
  if (input == nullptr) return;
  while (BothRunning() && MsgWaitForMultipleObjects(1, &input, FALSE, 200, QS_ALLINPUT) != WAIT_OBJECT_0) {
    if (!vulser::win32::ServeQueuedMessages()) break;
  }
  CloseHandle(input);
}

}  // namespace

int main() {
  using vulser::win32::BesideExecutable, vulser::win32::Narrow;
  std::ostringstream transcript;
  try {
    Runner runner(transcript, "", Narrow(BesideExecutable(L"standin-client.exe")),
                  Narrow(BesideExecutable(L"vulser.exe")));
    Play(runner);
    std::cout << "ready" << std::endl;
    Hold();
    return 0;
  } catch (const BadStep& bad) {
    std::cerr << transcript.str() << "vulser-demo: " << bad.why << "\n";
  } catch (const Mismatch& m) {
    std::cerr << transcript.str() << "vulser-demo: expected " << m.expected << ", found " << m.actual << "\n";
  } catch (const std::exception& e) {
    std::cerr << transcript.str() << "vulser-demo: " << e.what() << "\n";
  }
  return 1;
}
