#!/bin/bash
# vulser-sim's exit status: 0 when all holds, 1 at a failed expectation,
# 2 at a line it cannot read; errors name file:line.
sim=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
check() {  # check NAME STATUS WHERE CONTENT
  printf '%b' "$4" >"$dir/$1.scenario"
  $VULSER_RUN "$sim" "$dir/$1.scenario" >/dev/null 2>"$dir/err"
  local status=$?
  if [[ $status != "$2" ]]; then
    echo "FAIL $1: status $status, expected $2"; failures=$((failures + 1))
  elif [[ $2 != 0 ]] && ! grep -q "$1.scenario:$3:" "$dir/err"; then
    echo "FAIL $1: no $3 in [$(cat "$dir/err")]"; failures=$((failures + 1))
  fi
}
check pass 0 - '# comment\n\nclient start\nexpect lines 0\n'
check mismatch 1 3 'client start\n\nexpect lines 1\nbogus\n'
check unknown 2 2 'client start\nbogus step\n'
check words 2 1 'room open two words\n'
check double-blank 2 1 'room  open x\n'
check escape 2 1 'send \\q\n'
check short-u 2 1 'send \\u12\n'
check number 2 1 'wait soon\n'
check utf8 2 1 'send \xff\n'
# Numbers out of any sensible range are unreadable, not cast.
check huge-wait 2 1 'wait 1e300\n'
check huge-after 2 1 'after 1e300 clear\n'
check huge-pixel 2 2 'app start\npixel 1e300 0 none\n'
check huge-pointer 2 2 'app start\npointer -1e19 0\n'
check huge-overreport 2 3 'client start\nroom open a\nbox overreport 1e10\n'
check huge-swatch 2 2 'app start\nexpect swatch 1e10 000000\n'
check bad-preview-index 2 2 'app start\nexpect preview-colour -1 000000\n'
check fractional-pointer 2 2 'app start\npointer 1.5 0\n'
# Thousands of later steps that each let time pass run one after another.
{ printf 'client start\n'; for _ in $(seq 20000); do printf 'after 1 wait 1\n'; done; printf 'wait 2\n'; } \
  >"$dir/many.scenario"
$VULSER_RUN "$sim" "$dir/many.scenario" >/dev/null 2>&1
[[ $? == 0 ]] || { echo "FAIL many later steps"; failures=$((failures + 1)); }
$VULSER_RUN "$sim" "$dir/missing.scenario" >/dev/null 2>&1
[[ $? == 2 ]] || { echo "FAIL missing file"; failures=$((failures + 1)); }
$VULSER_RUN "$sim" "$dir" >/dev/null 2>&1
[[ $? == 2 ]] || { echo "FAIL a folder"; failures=$((failures + 1)); }
echo "vulser-sim exit codes: $((20 - failures)) of 20 cases passed"
[[ $failures == 0 ]]
