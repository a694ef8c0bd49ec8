# Sourced by the scripts that run our Windows programs under Wine: a Wine
# prefix of our own in build-win64, and a virtual display where there is
# none (killed when the sourcing script exits).
export WINEPREFIX="$PWD/build-win64/wineprefix" WINEARCH=win64 WINEDEBUG=-all
if [[ -z ${DISPLAY:-} ]]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"build-win64/display" >/dev/null 2>&1 &
  xvfb=$!
  trap 'wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
  for _ in $(seq 50); do [[ -s build-win64/display ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat build-win64/display)"
fi
[[ -d $WINEPREFIX ]] || wineboot -i >/dev/null 2>&1
