#!/bin/bash
# Runs Wine's 32-bit programs in the chroot that tools/wine32.sh sets up
# (mounted with its "mount"), from the current folder and with the current
# environment: `tools/wine32-run.sh PROGRAM.exe ARGS...` runs `wine`, or
# the chroot's program named by WINE32_PROGRAM (wineserver, ...).
root=${VULSER_WINE32:-/var/lib/vulser-wine32}/root
exec chroot "$root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$PWD" "${WINE32_PROGRAM:-wine}" "$@"
