#!/bin/bash
# Runs a command on a busy machine: a CPU hog on every core for as long as
# it runs. Tests that drive real windows must hold like this.
#   bash tools/loaded.sh COMMAND [ARGS...]
hogs=()
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  hogs+=($!)
done
trap 'kill "${hogs[@]}" 2>/dev/null; wait "${hogs[@]}" 2>/dev/null' EXIT
"$@"
