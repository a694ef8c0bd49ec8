#!/bin/bash
# Builds everything and runs every test: the native build (unit tests,
# scenarios on the in-memory desktop), then the Windows builds: the i686
# release is compiled, linked and packed into a zip, the x86_64 one runs its
# tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 xvfb
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVULSER_TESTS=OFF >/dev/null
cmake --build build-win32 -j"$jobs" --target all release

bash tools/win64-build.sh
source tools/wine-env.sh
ctest --test-dir build-win64 --output-on-failure -j"$jobs" -L wine
