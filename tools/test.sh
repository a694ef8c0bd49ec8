#!/bin/bash
# Builds everything and runs every test, in phases:
#   native    the native build: unit tests, scenarios on the in-memory desktop
#   sanitize  the unit tests again under AddressSanitizer and UBSan
#   release   the i686 build: the release packed into a zip, packed again in
#             another folder to check that it is reproducible, and its
#             imports checked against what Windows XP SP3 has
#   wine64    the x86_64 build's tests under Wine 8, with every core busy
#             (tools/loaded.sh)
#   wine32    the i686 build's tests under 32-bit Wine 10 (tools/wine32.sh,
#             whose chroot is set up while the phases before it run)
# Every phase runs, whether an earlier one failed or not; then each one's
# result and time are printed, and the script fails if any phase failed.
# Names given as arguments run only those phases: `bash tools/test.sh
# wine64`. One test again: `ctest --test-dir BUILD -R NAME`, with the Wine
# environment first for a Windows build (the README says how).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Every phase builds what it runs, and fails when it ran no test: a run that
# executed nothing has shown nothing.
ctest_all() { ctest --output-on-failure --no-tests=error -j"$jobs" "$@"; }

phase_native() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$jobs"
  ctest_all --test-dir build
}

# The random runs of the code that runs inside the chat client among them.
phase_sanitize() {
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVULSER_SANITIZE=ON -DVULSER_BENCH=OFF >/dev/null
  cmake --build build-sanitize -j"$jobs" --target vulser-tests
  local out=build-sanitize/tests/vulser-tests.out
  build-sanitize/tests/vulser-tests 2>&1 | tee "$out"
  grep -q '^\[  PASSED  \] [1-9]' "$out" || { echo "sanitize: no unit test ran"; return 1; }
}

# The i686 build, the release's and its tests'.
build_win32() {
  cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVULSER_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tools/wine32-run.sh" >/dev/null
  cmake --build build-win32 -j"$jobs" --target all release
}

phase_release() {
  build_win32
  bash tools/check-reproducible.sh build-win32
  bash tools/check-imports.sh build-win32/bin/vulser.exe build-win32/bin/vulser-hook.dll
}

# A Windows test that hangs (under Wine, or Wine under qemu) fails after 15
# minutes instead of holding the whole run; the slowest takes about 3.
phase_wine64() {
  bash tools/win64-build.sh
  source tools/wine-env.sh build-win64
  bash tools/loaded.sh ctest --test-dir build-win64 --output-on-failure --no-tests=error -j"$jobs" -L wine --timeout 900
}

phase_wine32() {
  build_win32
  # Set up, or finished (what the setup started meanwhile left undone), here.
  if [[ -e build-win32/wine32-setup.log ]]; then
    echo "--- the chroot's setup, run meanwhile:"
    cat build-win32/wine32-setup.log
    rm -f build-win32/wine32-setup.log
    echo "---"
  fi
  bash tools/wine32.sh
  bash tools/wine32.sh mount
  trap 'bash tools/wine32.sh umount' EXIT
  (
    source tools/wine-env.sh build-win32
    ctest_all --test-dir build-win32 -L wine --timeout 900
  )
}

all=(native sanitize release wine64 wine32)
phases=("$@")
((${#phases[@]})) || phases=("${all[@]}")
for p in "${phases[@]}"; do
  [[ " ${all[*]} " == *" $p "* ]] || { echo "test.sh: no phase '$p' (phases: ${all[*]})" >&2; exit 2; }
done

bash tools/deps.sh g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 zip wine wine64 xvfb debootstrap
results=() failed=0 begun=$SECONDS
# The 32-bit Wine's chroot takes minutes to set up, most of them spent
# downloading and unpacking: when other phases run first, it is set up
# meanwhile, in a session of its own, which ends with this script.
setup=""
if [[ " ${phases[*]} " == *" wine32 "* && ${phases[0]} != wine32 ]]; then
  mkdir -p build-win32
  setsid bash tools/wine32.sh >build-win32/wine32-setup.log 2>&1 &
  setup=$!
  trap '[[ -n $setup ]] && kill -- -"$setup" 2>/dev/null' EXIT
fi
for p in "${phases[@]}"; do
  echo "=== phase $p"
  if [[ $p == wine32 && -n $setup ]]; then
    wait "$setup"
    setup=""
  fi
  start=$SECONDS
  # Each phase in a shell of its own: what it starts (a virtual display,
  # the Wine server, the chroot's mounts) ends with it, and a failing
  # command ends the phase, not the run.
  (set -e; "phase_$p")
  status=$?
  took=$((SECONDS - start))
  result=passed
  if ((status != 0)); then
    result="FAILED (status $status)"
    failed=$((failed + 1))
  fi
  results+=("$(printf '%-9s %-20s %3d min %02d s' "$p" "$result" $((took / 60)) $((took % 60)))")
done
echo "=== phases"
printf '%s\n' "${results[@]}"
total=$((SECONDS - begun))
printf 'all       %-20s %3d min %02d s\n' "$( ((failed)) && echo "$failed FAILED" || echo passed)" $((total / 60)) $((total % 60))
((failed == 0))
