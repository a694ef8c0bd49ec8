#!/bin/bash
# Runs Wine's 32-bit programs in the chroot that tools/wine32.sh sets up
# (mounted with its "mount"), from the current folder and with the current
# environment: `tools/wine32-run.sh PROGRAM.exe ARGS...` runs `wine`, or
# the chroot's program named by WINE32_PROGRAM (wineserver, ...).
root=${VULSER_WINE32:-/var/lib/vulser-wine32-trixie}/root
# TMPDIR is for our scripts on this side (tools/wine-env.sh points it into
# the build folder, which the chroot sees too); Wine 10 aborts at start
# under one.
exec chroot "$root" /bin/sh -c 'cd "$1" && shift && unset TMPDIR && exec "$@"' sh "$PWD" "${WINE32_PROGRAM:-wine}" "$@"
