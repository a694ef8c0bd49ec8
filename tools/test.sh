#!/bin/bash
# Builds everything and runs every test: the native build (unit tests,
# scenarios on the in-memory desktop), the tests of the code that runs in
# the chat client again under the sanitizers; then the Windows builds. The i686
# release is packed into a zip, packed again in another folder to check that
# it is reproducible, its imports checked against what Windows XP SP3 has,
# and its tests run under 32-bit Wine (tools/wine32.sh); the x86_64
# build's tests run under Wine with every core busy (tools/loaded.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 zip wine wine64 xvfb debootstrap
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The unit tests again under AddressSanitizer and UBSan, the random runs of
# the code that runs inside the chat client among them.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVULSER_SANITIZE=ON -DVULSER_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs" --target vulser-tests
build-sanitize/tests/vulser-tests

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVULSER_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tools/wine32-run.sh" >/dev/null
cmake --build build-win32 -j"$jobs" --target all release
bash tools/check-reproducible.sh build-win32
bash tools/check-imports.sh build-win32/bin/vulser.exe build-win32/bin/vulser-hook.dll

# A Windows test that hangs (under Wine, or Wine under qemu) fails after 15
# minutes instead of holding the whole run; the slowest takes about 3.
bash tools/win64-build.sh
(
  source tools/wine-env.sh build-win64
  bash tools/loaded.sh ctest --test-dir build-win64 --output-on-failure -j"$jobs" -L wine --timeout 900
)

bash tools/wine32.sh
bash tools/wine32.sh mount
trap 'bash tools/wine32.sh umount' EXIT
(
  source tools/wine-env.sh build-win32
  ctest --test-dir build-win32 --output-on-failure -j"$jobs" -L wine --timeout 900
)
