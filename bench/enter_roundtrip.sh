#!/bin/bash
# The median Enter round trip through the chat input box of the stand-in
# client under Wine: with no hook, with the command hook, with both hooks.
# bench/enter_roundtrip.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/win64-build.sh hook-check >/dev/null
source tools/wine-env.sh
"$VULSER_WINE" build-win64/bin/hook-check.exe --bench "${1:-300}"
