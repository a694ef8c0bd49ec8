#!/bin/bash
# Builds the program and runs it: the stand-in chat client with an open room
# and vulser.exe beside it, under Wine. Where there is no display, both run
# on a virtual one and a screenshot of them is saved as a PNG. Also fades a
# sample line in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh x11-apps netpbm  # the screenshot
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target vulser-fade >/dev/null
bash tools/win64-build.sh vulser standin-client >/dev/null

line="tovrek auto-vulser: five colours, one tag per character"
build/tools/vulser-fade --ansi -c FF0000 -c FFFF00 -c 00FF00 -c 00FFFF -c 8000FF "$line"

headless=false
[[ -n ${DISPLAY:-} ]] || headless=true
source tools/wine-env.sh
bin=build-win64/bin
"$VULSER_WINE" "$bin/standin-client.exe" --room lobby &
client=$!
sleep 2
if ! $headless; then
  echo "the toolbar runs beside the stand-in client; its \"x\" ends it"
  "$VULSER_WINE" "$bin/vulser.exe"
  wine_server -k
  exit 0
fi
"$VULSER_WINE" "$bin/vulser.exe" &
sleep 4  # the toolbar shows and announces itself in the room
shot=build-win64/demo.png
xwd -root -display "$DISPLAY" | xwdtopnm 2>/dev/null | pnmcut -left 40 -top 40 -width 800 -height 380 | pnmtopng >"$shot"
wine_server -k
wait "$client" 2>/dev/null || true
echo "no display: ran on a virtual one; screenshot of the toolbar and the client saved to $shot"
