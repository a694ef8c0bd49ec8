#!/bin/bash
# Checks that the release files run on Windows XP SP3: every import is one
# reviewed in tools/release-imports.txt (with a Windows no newer than XP
# SP3), and the PE header asks for no newer Windows than 5.1.
# Usage: bash tools/check-imports.sh FILE...
set -euo pipefail
list="$(dirname "$0")/release-imports.txt"
objdump=i686-w64-mingw32-objdump
command -v "$objdump" >/dev/null || objdump=x86_64-w64-mingw32-objdump
failed=0
allowed=" NT3.1 NT3.51 NT4.0 2000 XP XPSP1 XPSP2 XPSP3 "
while read -r dll function windows; do
  [[ -z $dll || $dll == \#* ]] && continue
  if [[ $allowed != *" $windows "* ]]; then
    echo "release-imports.txt: $dll $function needs $windows, newer than Windows XP SP3"
    failed=1
  fi
done <"$list"
for file in "$@"; do
  dump=$("$objdump" -p "$file")
  # Imports by name ("DLL FUNCTION") and by ordinal ("DLL #N").
  imports=$(awk '/DLL Name:/ { dll = toupper($3); next }
                 /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_?@$]/ && dll { print dll, $3; next }
                 /^\t[0-9a-f]+\t +<none> +[0-9a-f]+/ && dll { print dll, "#" $3; next }
                 /^$/ { dll = "" }' <<<"$dump")
  count=0 bad=0
  while read -r dll function; do
    [[ -z $dll ]] && continue
    count=$((count + 1))
    if ! grep -qx "$dll $function [^ ]*" "$list"; then
      echo "$file: imports $dll $function, which is not reviewed in tools/release-imports.txt"
      bad=1
    fi
  done <<<"$imports"
  for field in OSystem Subsystem; do
    major=$(awk -v f="Major${field}Version" '$1 == f { print $2 }' <<<"$dump")
    minor=$(awk -v f="Minor${field}Version" '$1 == f { print $2 }' <<<"$dump")
    if ((major > 5 || (major == 5 && minor > 1))); then
      echo "$file: the PE header's ${field} version is $major.$minor, newer than Windows XP (5.1)"
      bad=1
    fi
  done
  ((count > 0)) || { echo "$file: no imports found"; bad=1; }
  ((bad)) || echo "$file: $count imports, all reviewed; runs on Windows XP SP3"
  ((bad)) && failed=1
done
exit $failed
