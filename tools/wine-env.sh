# Sourced by the scripts that run our Windows programs under Wine, with the
# build folder (build-win64 when none is given): a Wine prefix of our own
# in it, and, where there is no display, a virtual one with a window
# manager (openbox), as users have (ended, with the Wine server, when the
# sourcing script exits). xdotool is there for tests that type as a user
# does, and xmodmap to give the letters they type keys of their own. For
# build-win32, 32-bit Wine in the chroot of tools/wine32.sh,
# which must be set up and mounted: VULSER_WINE is the command that runs a
# Windows program. The virtual display has a French keyboard, set before
# Wine starts (Wine reads the layout once): typed tests then type accented
# letters on their own keys, as a European user does.
wine_build=${1:-build-win64}
bash tools/deps.sh openbox xdotool x11-utils x11-xkb-utils x11-xserver-utils >/dev/null
# Wine takes a program's ANSI code page from its locale: tests run again in
# a Russian (1251) and a Japanese (932, double-byte) one. The chroot of
# tools/wine32.sh has them of its own.
bash tools/locales.sh ru_RU.UTF-8 ja_JP.UTF-8
export WINEPREFIX="$PWD/$wine_build/wineprefix" WINEDEBUG=-all
if [[ $wine_build == build-win32 ]]; then
  export WINEARCH=win32 VULSER_WINE="$PWD/tools/wine32-run.sh"
  # The chroot sees this folder but not the host's /tmp.
  export TMPDIR="$PWD/$wine_build/tmp"
  mkdir -p "$TMPDIR"
  wine_server() { WINE32_PROGRAM=wineserver "$VULSER_WINE" "$@"; }
else
  export WINEARCH=win64 VULSER_WINE=wine
  wine_server() { wineserver "$@"; }
fi
wine_xvfb="" wine_wm=""
if [[ -z ${DISPLAY:-} ]]; then
  # -noreset: the layout stays when the last program leaves.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$wine_build/display" >/dev/null 2>&1 &
  wine_xvfb=$!
  for _ in $(seq 100); do [[ -s $wine_build/display ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$wine_build/display")"
  setxkbmap fr
  openbox --sm-disable >/dev/null 2>&1 &
  wine_wm=$!
  # Up once it has named itself on the root window.
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
trap '{ wine_server -k && wine_server -w; } 2>/dev/null || true
  for p in $wine_wm $wine_xvfb; do kill $p 2>/dev/null; wait $p 2>/dev/null || true; done' EXIT
# The prefix, the Wine server and its services come up here, before any
# test, so that none of them holds a test's output open after it has ended;
# the server then stays until the trap above ends it. A prefix that a run
# stopped while Wine was making it (no mark that it was finished) is made
# again: Wine cannot start anything in it.
wine_boot() {
  local status=0
  [[ -e $WINEPREFIX/.vulser-made ]] || { wine_server -k 2>/dev/null; rm -rf "$WINEPREFIX"; }
  "$VULSER_WINE" wineboot >/dev/null 2>&1 || status=$?
  if ((status == 0)) && "$VULSER_WINE" cmd /c exit 0 >/dev/null 2>&1; then
    touch "$WINEPREFIX/.vulser-made"
    return 0
  fi
  rm -f "$WINEPREFIX/.vulser-made"
  return 1
}
if ! wine_boot && ! wine_boot; then
  echo "wine-env: Wine cannot start a program in $WINEPREFIX (wineboot or cmd failed twice, the prefix made anew in between)" >&2
  exit 1
fi
wine_server -p >/dev/null 2>&1 || true
# A second drive letter, Y:, for the programs' folder, as SUBST makes one:
# hook-check starts our program through it. Wine's mount manager gives a
# drive the device that the kernel names a program's image by only as it
# starts: for a new one it starts again.
if [[ $(readlink "$WINEPREFIX/dosdevices/y:") != "$PWD/$wine_build/bin" ]]; then
  ln -sfn "$PWD/$wine_build/bin" "$WINEPREFIX/dosdevices/y:"
  { wine_server -k && wine_server -w; } 2>/dev/null || true
  "$VULSER_WINE" wineboot >/dev/null 2>&1 || true
  wine_server -p >/dev/null 2>&1 || true
fi
