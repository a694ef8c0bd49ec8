#!/bin/bash
# vulser.exe under Wine, next to the stand-in client with a room open: the
# median start-up to a shown toolbar, the CPU it uses while idle, and its
# working set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/win64-build.sh hook-bench >/dev/null
source tools/wine-env.sh build-win64
"$VULSER_WINE" build-win64/bin/hook-bench.exe --toolbar
