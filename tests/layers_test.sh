#!/bin/bash
# Each layer of src/ includes only the layers beneath it:
#   fade < platform < chat < ui < hooks   (platform/sim and platform/win32
#   stand beside the logic, below nothing of it)
src=$1
failures=0
check() {  # check FOLDER FORBIDDEN...
  local folder=$1
  shift
  for layer in "$@"; do
    while IFS= read -r hit; do
      echo "FAIL $hit: $folder must not include $layer/"
      failures=$((failures + 1))
    done < <(grep -rn --include='*.h' --include='*.cpp' "#include \"$layer/" "$src/$folder")
  done
}
check fade platform chat ui hooks
check platform chat ui hooks
check chat ui hooks
check ui hooks
echo "layers: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[[ $failures == 0 ]]
