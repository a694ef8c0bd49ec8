#!/bin/bash
# Generates the system locales named (ja_JP.UTF-8 ...) that are missing,
# with Debian's `locales`: Wine takes a program's ANSI code page from its
# locale, and falls back to the C locale's (Windows-1252) when the named
# one is not generated. Run as root or with sudo; in a chroot, run inside it.
#   bash tools/locales.sh ja_JP.UTF-8 ru_RU.UTF-8
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh locales >/dev/null
sudo=""
[[ $(id -u) == 0 ]] || sudo="sudo"
# `locale -a` names them in lower case, without the hyphen: ja_JP.utf8.
have() { locale -a 2>/dev/null | grep -qix -- "$(sed 's/\.UTF-8$/.utf8/I' <<<"$1")"; }
missing=()
for name in "$@"; do have "$name" || missing+=("$name"); done
((${#missing[@]})) || exit 0
for name in "${missing[@]}"; do
  # /etc/locale.gen lists every locale, commented out until wanted.
  line="$name ${name#*.}"
  if grep -qx "# *$line" /etc/locale.gen 2>/dev/null; then
    $sudo sed -i "s/^# *$line\$/$line/" /etc/locale.gen
  elif ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
    echo "$line" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
done
$sudo locale-gen >/dev/null
for name in "${missing[@]}"; do
  have "$name" || { echo "locales: $name could not be generated" >&2; exit 1; }
done
