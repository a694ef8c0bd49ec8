#!/bin/bash
# Checks that the i686 release is reproducible: packs it again in
# build-win32-again (only what the release needs, no tests) in another time
# zone and under another umask, and fails if a byte of it differs from the
# release already packed in BUILD_DIR.
# Usage: bash tools/check-reproducible.sh [BUILD_DIR]   (build-win32 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
first=${1:-build-win32}/release
again=build-win32-again
(
  umask 077
  export TZ=XYZ-13
  cmake -S . -B "$again" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVULSER_TESTS=OFF >/dev/null
  cmake --build "$again" -j"$(nproc)" --target release
)
if ! diff -r "$first" "$again/release"; then
  echo "The release is not reproducible: $first and $again/release differ"
  exit 1
fi
echo "The release is reproducible: $again/release is byte for byte $first"
cat "$first/SHA256SUMS"
