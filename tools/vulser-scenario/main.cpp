// vulser-scenario [--hook-first SubClass1|SubClass2] [--standin PATH [--app PATH]] FILE...:
// plays acceptance scenarios on the in-memory desktop or, with --standin
// (Windows builds), on real windows against that stand-in chat client, with
// the toolbar in memory or, with --app, the real program.
#include "runner.h"

#include <iostream>
#include <string>

namespace {

int Usage(const char* why) {
  std::cerr << "vulser-scenario: " << why << "\n"
            << "usage: vulser-scenario [--hook-first SubClass1|SubClass2] [--standin PATH [--app PATH]] FILE...\n";
  return vulser::scenario::kUnreadable;
}

}  // namespace

int main(int argc, char** argv) {
  std::string hookFirst, standin, app;
  int first = 1;
  for (; first + 1 < argc; first += 2) {
    const std::string option = argv[first];
    if (option == "--hook-first") {
      hookFirst = argv[first + 1];
      if (hookFirst != "SubClass1" && hookFirst != "SubClass2") return Usage("--hook-first takes SubClass1 or SubClass2");
    } else if (option == "--standin") {
      standin = argv[first + 1];
    } else if (option == "--app") {
      app = argv[first + 1];
    } else {
      break;
    }
  }
  if (first >= argc) return Usage("no scenario file");
  // A file that checked nothing does not stop the others, but the run as a
  // whole has not passed either.
  int result = 0;
  for (int i = first; i < argc; ++i) {
    std::cout << "=== " << argv[i] << "\n";
    const int status = vulser::scenario::RunFile(argv[i], std::cout, std::cerr, hookFirst, standin, app);
    if (status == vulser::scenario::kNotRun) {
      result = status;
    } else if (status != 0) {
      return status;
    }
  }
  return result;
}
