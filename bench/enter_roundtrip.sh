#!/bin/bash
# The median Enter round trip through the chat input box of the stand-in
# client under Wine: with no hook, of the same line already faded with no
# hook, with the command hook, with both hooks.
# bench/enter_roundtrip.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/win64-build.sh hook-bench >/dev/null
source tools/wine-env.sh build-win64
"$VULSER_WINE" build-win64/bin/hook-bench.exe --enter "${1:-300}"
