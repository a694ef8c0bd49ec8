#!/bin/bash
# Builds the program and shows what it does, under Wine: our stand-in chat
# client with a room open and vulser.exe beside it. The toolbar announces
# itself in the room, takes vivid colours and sends a faded line; then
# "/auto on" and a plain line are typed into the room's own box, and its
# hooks fade the line (tools/vulser-demo plays this). The room shows the
# lines in colour. On a display both programs then stay for you to try;
# without one they run on a virtual one and a screenshot of them is saved
# as a PNG. Also fades a sample line in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh x11-apps netpbm  # the screenshot
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target vulser-fade >/dev/null
bash tools/win64-build.sh vulser-demo >/dev/null

line="tovrek auto-vulser: five colours, one tag per character"
build/app/vulser-fade --ansi -c FF0000 -c FFFF00 -c 00FF00 -c 00FFFF -c 8000FF "$line"

headless=false
[[ -n ${DISPLAY:-} ]] || headless=true
source tools/wine-env.sh
# The driver says "ready" when the room shows the lines, and ends both
# programs when its input ends.
fifo=build-win64/demo-input
rm -f "$fifo"
mkfifo "$fifo"
exec {from_demo}< <(exec "$VULSER_WINE" build-win64/bin/vulser-demo.exe <"$fifo" 2>&1)
demo=$!
exec {to_demo}>"$fifo"
rm "$fifo"
ready=false
while IFS= read -r -u "$from_demo" out; do
  out=${out%$'\r'}
  if [[ $out == ready ]]; then
    ready=true
    break
  fi
  printf '%s\n' "$out"
done
if ! $ready; then
  wait "$demo" || true
  echo "demo: the toolbar and the chat client did not come up" >&2
  exit 1
fi

if $headless; then
  shot=build-win64/demo.png
  xwd -root -display "$DISPLAY" | xwdtopnm 2>/dev/null | pnmcut -left 40 -top 40 -width 800 -height 380 | pnmtopng >"$shot"
  echo "no display: ran on a virtual one; screenshot of the toolbar and the client saved to $shot"
else
  cat <<'TEXT'
The toolbar and a chat room run under Wine now. Try them:
  - Type a line in the toolbar's box and press Enter: it goes into the room, faded.
  - Click a colour swatch on the toolbar and move the sliders to change it.
  - Click the room's input box (under its display), type a line and press Enter:
    auto-fade is on there, so it comes out faded; "/auto off" ends that.
The toolbar's "x", closing the chat client, or Enter here ends the demo.
TEXT
  while kill -0 "$demo" 2>/dev/null; do
    status=0
    read -r -t 1 || status=$?
    ((status > 128)) || break  # a line, or the end of our input
  done
fi
exec {to_demo}>&-
cat <&"$from_demo"
wait "$demo"
