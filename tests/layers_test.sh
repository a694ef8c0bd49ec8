#!/bin/bash
# A folder of src/ is a layer, and reaches only itself and the folders named
# for it below, through its own includes and through theirs: the logic over
# the interfaces it needs (platform/), and over the logic the desktops, in
# memory (sim/) and Win32 (win32/, and the hook DLL, hookdll/, with what
# both share of the wire, wincommon/). The desktops reach no other desktop,
# and the DLL nothing that needs a window system of ours (platform/), though
# it takes the engine from enter/. The programs users run (app/) build on
# src/ and reach nothing of the tests. A folder of src/ not named here
# fails: a new layer says where it stands.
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
  [wincommon]="text fade enter"
  [win32]="text fade platform chat ui hooks enter wincommon"
  [hookdll]="text fade enter wincommon"
)
app="text fade platform chat ui hooks enter wincommon win32"
failures=0 checked=0

cd "$root" || exit 1
# What each file includes by name, found as the build finds them: beside
# it, under src/, or under tests/support/. Headers of the system or of other
# libraries are no layer and are left out. Paths are from the root.
declare -A direct=()
while IFS= read -r hit; do
  file=${hit%%:*} name=${hit#*:}
  name=${name#*[<\"]} name=${name%%[>\"]*}
  for base in "${file%/*}" src tests/support; do
    if [[ -f $base/$name ]]; then
      direct[$file]+="$base/$name"$'\n'
      break
    fi
  done
done < <(grep -rHE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' src app tests/support 2>/dev/null)

# The layer of a file: its folder under src/, tests/support/X, or its folder.
layer=""
layer_of() {
  case $1 in
    src/*/*) layer=${1#src/} layer=${layer%%/*} ;;
    tests/support/*/*) layer=${1#tests/support/} layer=tests/support/${layer%%/*} ;;
    *) layer=${1%/*} ;;
  esac
}

# check FOLDER OWN ALLOWED...: every file of FOLDER reaches only files of
# OWN and of ALLOWED.
check() {
  local folder=$1 own=$2
  shift 2
  local file next reached
  for file in "$folder"/*.h "$folder"/*.cpp; do
    checked=$((checked + 1))
    local -A seen=() told=()
    local queue=("$file")
    while ((${#queue[@]})); do
      next=${queue[0]}
      queue=("${queue[@]:1}")
      while IFS= read -r reached; do
        [[ -z $reached || -v seen[$reached] ]] && continue
        seen[$reached]=1
        queue+=("$reached")
        layer_of "$reached"
        [[ $layer == "$own" || " $* " == *" $layer "* || -v told[$layer] ]] && continue
        told[$layer]=1
        echo "FAIL $file reaches $layer/ ($reached): $folder must not"
        failures=$((failures + 1))
      done <<<"${direct[$next]:-}"
    done
    unset seen told
  done
}

for dir in src/*/; do
  name=${dir%/} name=${name#src/}
  if [[ ! -v may[$name] ]]; then
    echo "FAIL src/$name/: a folder of src/ that is no known layer"
    failures=$((failures + 1))
    continue
  fi
  check "src/$name" "$name" ${may[$name]}
done
for dir in app/*/; do check "${dir%/}" "${dir%/}" $app; done

if ((checked == 0)); then
  echo "layers: no file checked under $root"
  exit 1
fi
echo "layers: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed ($checked files)"
((failures == 0))
