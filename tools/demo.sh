#!/bin/bash
# Builds and fades a sample line, shown in its colours in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target vulser-fade >/dev/null
fade=build/tools/vulser-fade
line="tovrek auto-vulser: five colours, one tag per character"
"$fade" --ansi -c FF0000 -c FFFF00 -c 00FF00 -c 00FFFF -c 8000FF "$line"
echo "as chat HTML:"
"$fade" -c FF0000 -c FFFF00 -c 00FF00 -c 00FFFF -c 8000FF "$line"
