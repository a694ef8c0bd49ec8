#!/bin/bash
# vulser-scenario's exit status: 0 when all holds, 1 at a failed expectation,
# 2 at a line it cannot read, 77 when no expectation could be played (the
# file checked nothing); errors name file:line, or the file for 77.
sim=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cases=0 failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
check() {  # check NAME STATUS WHERE CONTENT (WHERE: a line, or - for the file)
  cases=$((cases + 1))
  printf '%b' "$4" >"$dir/$1.scenario"
  $VULSER_RUN "$sim" "$dir/$1.scenario" >/dev/null 2>"$dir/err"
  local status=$? where="$1.scenario:$3:"
  [[ $3 == - ]] && where="$1.scenario: "
  if [[ $status != "$2" ]]; then
    fail "$1: status $status, expected $2; it said: $(head -c 400 "$dir/err")"
  elif [[ $2 != 0 ]] && ! grep -q "$where" "$dir/err"; then
    fail "$1: no $where in [$(cat "$dir/err")]"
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
# A file passes only if it played an expectation: none at all, or only ones
# this stage skips, is a file not run. One played, by a later step too, is
# enough.
check no-expectation 77 - 'client start\nroom open a\n'
check all-skipped 77 - 'app start\nexpect position 60 60\n'
check one-played 0 - 'app start\nexpect position 60 60\nexpect line\n'
check played-later 0 - 'client start\nafter 1 expect lines 0\nwait 1\n'
# Several files: one not run leaves the run not passed but stops nothing; a
# later failure still fails it.
files() {  # files STATUS NAME... (names in the scratch folder; "" is the folder)
  cases=$((cases + 1))
  local want=$1
  shift
  $VULSER_RUN "$sim" "${@/#/$dir/}" >/dev/null 2>&1
  local status=$?
  [[ $status == "$want" ]] || fail "files [$*]: status $status, expected $want"
}
files 77 pass.scenario no-expectation.scenario one-played.scenario
files 1 no-expectation.scenario mismatch.scenario
# Thousands of later steps that each let time pass run one after another.
{ printf 'client start\n'; for _ in $(seq 20000); do printf 'after 1 wait 1\n'; done; printf 'wait 2\nexpect lines 0\n'; } \
  >"$dir/many.scenario"
files 0 many.scenario
files 2 missing.scenario
files 2 ""
echo "vulser-scenario exit codes: $((cases - failures)) of $cases cases passed"
[[ $failures == 0 ]]
