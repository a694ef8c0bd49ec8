#!/bin/bash
# A folder of src/ is a layer, and includes only itself and the folders
# named for it below: the logic over the interfaces it needs (platform/),
# and over the logic the desktops, in memory (sim/) and Win32 (win32/, and
# the hook DLL, hookdll/, with what both share of the wire, wincommon/).
# The desktops do not include each other, and the DLL nothing that needs
# a window system of ours. The programs users run (app/) build on src/ and
# nothing of the tests. A folder of src/ not named here fails: a new layer
# says where it stands.
#   layers_test.sh SOURCE-ROOT
root=$1
shopt -s nullglob
declare -A may=(
  [text]=""
  [fade]="text"
  [platform]="text fade"
  [chat]="text fade platform"
  [ui]="text fade platform chat"
  [hooks]="text fade platform chat ui"
  [enter]="text fade platform"
  [sim]="text fade platform chat ui hooks enter"
  [wincommon]="text fade platform enter"
  [win32]="text fade platform chat ui hooks enter wincommon"
  [hookdll]="text fade enter wincommon"
)
app="text fade platform chat ui hooks enter win32"
failures=0 checked=0

# check FOLDER LABEL ALLOWED...: every quoted include with a folder in it
# names one of ALLOWED; includes of the folder's own files stay inside it.
check() {
  local folder=$1 label=$2
  shift 2
  checked=$((checked + 1))
  while IFS= read -r hit; do
    local layer=${hit#*#include \"}
    layer=${layer%%/*}
    [[ " $* " == *" $layer "* ]] && continue
    echo "FAIL $hit: $label must not include $layer/"
    failures=$((failures + 1))
  done < <(grep -rnE --include='*.h' --include='*.cpp' '#include "[^"/]+/' "$folder")
}

for dir in "$root"/src/*/; do
  name=$(basename "$dir")
  if [[ ! -v may[$name] ]]; then
    echo "FAIL src/$name/: a folder of src/ that is no known layer"
    failures=$((failures + 1))
    continue
  fi
  check "$dir" "src/$name" "$name" ${may[$name]}
done
for dir in "$root"/app/*/; do check "$dir" "app/$(basename "$dir")" $app; done

if ((checked == 0)); then
  echo "layers: no folder checked under $root"
  exit 1
fi
echo "layers: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
((failures == 0))
