#!/bin/bash
# Builds the x86_64 Windows targets given (all when none) in build-win64,
# installing the cross compiler and Wine first if they are missing.
# Run from the source folder.
set -euo pipefail
bash tools/deps.sh g++-mingw-w64-x86-64-win32 wine wine64 xvfb
cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVULSER_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build-win64 -j"$(nproc)" "${targets[@]}"
