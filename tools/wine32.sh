#!/bin/bash
# 32-bit Wine for the i686 build's tests: Debian trixie's wine32 (Wine 10,
# what most Linux users run today) in an i386 chroot, since this Debian's own
# Wine runs 64-bit programs only here; the x86_64 build's tests keep this
# machine's own Wine, so two Wines are tested. Where the kernel runs no
# 32-bit code, or VULSER_WINE32_QEMU=1 asks for it, qemu-i386
# (bookworm-backports' static build) runs the chroot's programs through
# binfmt_misc.
#
#   bash tools/wine32.sh          set it up, or check what an earlier run left
#   bash tools/wine32.sh mount    bind what the tests need into the chroot:
#                                 /proc, /dev, the X socket folder and this
#                                 source folder, at the same paths
#   bash tools/wine32.sh umount   take those out again (and the qemu-i386
#                                 registration of VULSER_WINE32_QEMU=1)
#
# Everything lives in $VULSER_WINE32 (default /var/lib/vulser-wine32-trixie); each
# step that is done already is skipped. Needs root. tools/wine32-run.sh runs
# a program in the chroot.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${VULSER_WINE32:-/var/lib/vulser-wine32-trixie}
suite=trixie
root=$base/root
say() { echo "wine32: $*"; }

binds=(/proc /dev /dev/pts /dev/shm /tmp/.X11-unix "$PWD")
if [[ ${1:-} == mount ]]; then
  mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  for dir in "${binds[@]}"; do
    mkdir -p "$root$dir"
    mountpoint -q "$root$dir" || mount --bind "$dir" "$root$dir"
  done
  exit 0
fi
if [[ ${1:-} == umount ]]; then
  for ((i = ${#binds[@]} - 1; i >= 0; i--)); do
    mountpoint -q "$root${binds[i]}" && umount -l "$root${binds[i]}"
  done
  if [[ ${VULSER_WINE32_QEMU:-} == 1 && -e /proc/sys/fs/binfmt_misc/vulser-i386 ]]; then
    echo -1 >/proc/sys/fs/binfmt_misc/vulser-i386
    say "took away the qemu-i386 registration of VULSER_WINE32_QEMU=1"
  fi
  exit 0
fi

# The Debian mirror this machine's apt takes bookworm from (it serves trixie
# too): the first "deb" entry for that suite, in deb822 .sources files or
# one-line .list files.
machine_mirror() {
  local file found=
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -r $file ]] || continue
    found=$(awk 'BEGIN { RS = "" }
      { deb = 0; suite = 0; uri = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          m = split(lines[i], w, /[ \t]+/)
          for (j = 2; j <= m; j++) {
            if (w[1] == "Types:" && w[j] == "deb") deb = 1
            if (w[1] == "Suites:" && w[j] == "bookworm") suite = 1
          }
          if (w[1] == "URIs:") uri = w[2]
        }
        if (deb && suite && uri != "") { print uri; exit } }' "$file")
    [[ -n $found ]] && { echo "$found"; return; }
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -r $file ]] || continue
    found=$(sed 's/\[[^]]*\]//' "$file" | awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }')
    [[ -n $found ]] && { echo "$found"; return; }
  done
  return 0
}

# Sets $mirror for the steps that download, or ends here.
use_mirror() {
  [[ -n ${mirror:-} ]] && return
  mirror=$(machine_mirror)
  [[ -n $mirror ]] && return
  say "this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/) name no mirror for Debian bookworm; add one there"
  exit 1
}

# 1. The i386 base system, unpacked (its programs run from step 3 on).
if [[ ! -e $base/.unpacked ]]; then
  use_mirror
  say "unpacking Debian $suite i386 into $root (debootstrap, from $mirror)"
  rm -rf "$root"
  mkdir -p "$base"
  debootstrap --foreign --arch=i386 --variant=minbase "$suite" "$root" "$mirror" >"$base/debootstrap.log" 2>&1 ||
    { tail -20 "$base/debootstrap.log"; exit 1; }
  touch "$base/.unpacked"
fi

# 2. Something to run its programs: the kernel, or qemu-i386, which
# VULSER_WINE32_QEMU=1 takes even where the kernel could run them (so that
# both ways can be tested on either kind of machine; "umount" takes the
# registration away again). A registration left by such a run is taken away
# where the kernel runs them itself and qemu is not asked for.
entry=/proc/sys/fs/binfmt_misc/vulser-i386
# Whether the kernel runs the chroot's programs, with our registration (if
# any) switched off for the question.
kernel_runs_them() {
  local was="" ran=0
  [[ -e $entry ]] && was=$(head -n 1 "$entry") && echo 0 >"$entry"
  chroot "$root" /bin/true 2>/dev/null || ran=$?
  [[ $was == enabled ]] && echo 1 >"$entry"
  return $ran
}
if [[ ${VULSER_WINE32_QEMU:-} != 1 ]] && kernel_runs_them; then
  [[ -e $entry ]] && echo -1 >"$entry" && say "took away the qemu-i386 registration an earlier run left"
  say "the kernel runs 32-bit programs itself"
elif [[ -e $entry ]] && chroot "$root" /bin/true 2>/dev/null; then
  say "32-bit programs run through qemu-i386, registered earlier"
else
  qemu=$base/qemu/usr/bin/qemu-i386
  if [[ ! -x $qemu ]]; then
    say "fetching qemu-user from bookworm-backports"
    use_mirror
    apt=$base/qemu-apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm-backports main" \
      >"$apt/sources.list"
    options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Dir::State::Status=/dev/null)
    apt-get "${options[@]}" update -qq
    (cd "$apt" && apt-get "${options[@]}" download qemu-user/bookworm-backports 2>/dev/null)
    dpkg-deb -x "$apt"/qemu-user_*.deb "$base/qemu"
    rm -rf "$apt"
  fi
  mountpoint -q /proc/sys/fs/binfmt_misc || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  if [[ ! -e $entry ]]; then
    if [[ ${VULSER_WINE32_QEMU:-} == 1 ]]; then
      say "VULSER_WINE32_QEMU=1: registering $qemu for i386 programs (binfmt_misc), though the kernel may run them"
    else
      say "the kernel runs no 32-bit programs: registering $qemu for i386 programs (binfmt_misc)"
    fi
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    # Opened now ("F"), so that the chroot can use it.
    echo ":vulser-i386:M::$magic:$mask:$qemu:F" >/proc/sys/fs/binfmt_misc/register
  fi
  chroot "$root" /bin/true || { say "32-bit programs still do not run"; exit 1; }
fi

# 3. The base system configured, then Wine in it.
if [[ ! -e $base/.configured ]]; then
  say "configuring the i386 base system (debootstrap's second stage)"
  chroot "$root" /debootstrap/debootstrap --second-stage >>"$base/debootstrap.log" 2>&1 ||
    { tail -20 "$base/debootstrap.log"; exit 1; }
  touch "$base/.configured"
fi
if [[ ! -e $base/.wine ]]; then
  say "installing wine32 in the chroot"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  mountpoint -q "$root/proc" || mount --bind /proc "$root/proc"
  chroot "$root" /bin/sh -c 'export DEBIAN_FRONTEND=noninteractive &&
    apt-get update -qq && apt-get install -y -qq --no-install-recommends wine wine32 && apt-get clean' >"$base/wine-install.log" 2>&1 ||
    { tail -20 "$base/wine-install.log"; exit 1; }
  touch "$base/.wine"
fi
# 4. The locales the tests run Wine in besides the default one: Wine takes
# a program's ANSI code page from its locale, Russian 1251 and Japanese 932.
if [[ ! -e $base/.locales ]]; then
  say "generating the Russian and Japanese locales in the chroot"
  mountpoint -q "$root/proc" || mount --bind /proc "$root/proc"
  chroot "$root" /bin/sh -c 'export DEBIAN_FRONTEND=noninteractive &&
    apt-get update -qq && apt-get install -y -qq --no-install-recommends locales && apt-get clean &&
    sed -i -e "s/^# *\(ru_RU.UTF-8 UTF-8\)\$/\1/" -e "s/^# *\(ja_JP.UTF-8 UTF-8\)\$/\1/" /etc/locale.gen &&
    locale-gen' >"$base/locales.log" 2>&1 || { tail -20 "$base/locales.log"; exit 1; }
  touch "$base/.locales"
fi
# Under qemu, the Wine server, which every Wine program talks to, is the
# native 64-bit build of the same Wine, as on a Debian system with both
# wine32 and wine64 (Debian's wineserver script takes it when it is there):
# qemu then runs only the 32-bit programs. The server run through qemu-i386
# could spin for good without a system call, holding every program.
if [[ -e $entry && ! -e $base/.wineserver64 ]]; then
  say "installing the native 64-bit Wine server of the same version in the chroot"
  mountpoint -q "$root/proc" || mount --bind /proc "$root/proc"
  chroot "$root" /bin/sh -c 'export DEBIAN_FRONTEND=noninteractive && version=$(dpkg-query -W -f "\${Version}" wine32) &&
    dpkg --add-architecture amd64 && apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends libc6:amd64 && cd /tmp && rm -f wine64_*.deb &&
    apt-get download "wine64:amd64=$version" && dpkg-deb --fsys-tarfile wine64_*.deb | tar -x -C / ./usr/lib/wine/wineserver64 &&
    rm -f wine64_*.deb && apt-get clean && /usr/lib/wine/wineserver64 --version' >"$base/wineserver64.log" 2>&1 ||
    { tail -20 "$base/wineserver64.log"; exit 1; }
  touch "$base/.wineserver64"
fi
say "ready: wine32 $(chroot "$root" dpkg-query -W -f '${Version}' wine32) in $root"
