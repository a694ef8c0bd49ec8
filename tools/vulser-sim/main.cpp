// vulser-sim [--hook-first SubClass1|SubClass2] FILE...: plays acceptance
// scenarios on the in-memory desktop.
#include "runner.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::string hookFirst;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--hook-first") {
    hookFirst = argv[2];
    if (hookFirst != "SubClass1" && hookFirst != "SubClass2") {
      std::cerr << "vulser-sim: --hook-first takes SubClass1 or SubClass2\n";
      return 2;
    }
    first = 3;
  }
  if (first >= argc) {
    std::cerr << "usage: vulser-sim [--hook-first SubClass1|SubClass2] FILE...\n";
    return 2;
  }
  for (int i = first; i < argc; ++i) {
    std::cout << "=== " << argv[i] << "\n";
    if (const int status = vulser::scenario::RunFile(argv[i], std::cout, std::cerr, hookFirst); status != 0) {
      return status;
    }
  }
  return 0;
}
