#!/bin/bash
# vulser.exe under Wine, next to the stand-in client with a room open: the
# median start-up to a shown toolbar, the CPU it uses while idle, and its
# working set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh g++-mingw-w64-x86-64-posix wine wine64 xvfb
cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVULSER_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
cmake --build build-win64 -j"$(nproc)" --target hook-check >/dev/null
source tools/wine-env.sh
wine build-win64/bin/hook-check.exe --toolbar
