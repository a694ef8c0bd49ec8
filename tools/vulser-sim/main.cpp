// vulser-sim FILE...: plays acceptance scenarios on the in-memory desktop.
#include "runner.h"

#include <iostream>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vulser-sim FILE...\n";
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::cout << "=== " << argv[i] << "\n";
    if (const int status = vulser::scenario::RunFile(argv[i], std::cout, std::cerr); status != 0) return status;
  }
  return 0;
}
