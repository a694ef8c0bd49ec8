#!/bin/bash
# vulser-fade end to end: output, exit status and the one-line errors.
tool=$1
failures=0

# check NAME STATUS EXPECTED_STDOUT STDIN -- ARGS...
cases=0
check() {
  cases=$((cases + 1))
  local name=$1 want_status=$2 want_out=$3 input=$4
  shift 5
  local out err status
  out=$(printf '%b' "$input" | $VULSER_RUN "$tool" "$@" 2>/tmp/vulser-cli-err.$$; echo "status=$?")
  status=${out##*status=}
  out=${out%status=*}
  err=$(cat /tmp/vulser-cli-err.$$)
  want_out=$(printf '%b.' "$want_out")
  want_out=${want_out%.}
  if [[ $status != "$want_status" ]]; then
    echo "FAIL $name: status $status, expected $want_status ($err)"; failures=$((failures + 1))
  elif [[ $out != "$want_out" ]]; then
    echo "FAIL $name: stdout [$out], expected [$want_out]"; failures=$((failures + 1))
  elif [[ $want_status == 2 && ( $(printf '%s\n' "$err" | wc -l) != 1 || $err != "vulser-fade: "* ) ]]; then
    echo "FAIL $name: expected one error line, got [$err]"; failures=$((failures + 1))
  fi
}

ab='<Font Color=#808080>a<Font Color=#FFFFFF>b\n'
check two-colours 0 "$ab" '' -- -c 000000 -c '#ffffff' ab
check words-joined 0 '<Font Color=#808080>a<Font Color=#FFFFFF> <Font Color=#FFFFFF>b\n' '' -- \
  -c 000000 -c FFFFFF -c FFFFFF a b
check blanks-and-brackets 0 '<Font Color=#FF0000> <Font Color=#FF0000><<Font Color=#FF0000>>\n' '' -- \
  -c FF0000 -c FF0000 ' <>'
check empty-text 0 '\n' '' -- -c 000000 -c FFFFFF ''
check dash-dash 0 '<Font Color=#FFFFFF>-\n' '' -- -c 000000 -c FFFFFF -- -
check wave 0 '<Font Color=#808080><sup>a<Font Color=#FFFFFF></sup>b\n' '' -- --wave -c 000000 -c FFFFFF ab
check ansi 0 '\e[38;2;128;128;128ma\e[38;2;255;255;255mb\e[0m\n' '' -- --ansi -c 000000 -c FFFFFF ab
check format-ansi 0 '\e[38;2;128;128;128ma\e[38;2;255;255;255mb\e[0m\n' '' -- --format ansi -c 000000 -c FFFFFF ab
check format-classic 0 "$ab" '' -- --format classic -c 000000 -c FFFFFF ab
check format-html 0 '<span style="color:#808080">a</span><span style="color:#ffffff">b</span>\n' '' -- \
  --format html -c 000000 -c FFFFFF ab
check format-json-lines 0 '[{"c":"a","rgb":"FFFFFF"}]\n[]\n' 'a\n\n' -- --format=json -c 000000 -c FFFFFF
check merge 0 '[color=#FF0000]a b[/color]\n' '' -- --merge --format bbcode -c FF0000 -c FF0000 a b
check unknown-format 2 '' '' -- --format rtf -c 000000 -c FFFFFF ab
check wave-without-tags 2 '' '' -- --wave --format bbcode -c 000000 -c FFFFFF ab
check wave-in-ansi 2 '' '' -- --wave --ansi -c 000000 -c FFFFFF ab
check merge-json 2 '' '' -- --merge --format json -c 000000 -c FFFFFF ab
check ansi-and-format 2 '' '' -- --ansi --format html -c 000000 -c FFFFFF ab
check format-missing 2 '' '' -- -c 000000 -c FFFFFF --format
check stdin-lines 0 "$ab"'\n<Font Color=#FFFFFF>c\n' 'ab\r\n\nc\n' -- -c 000000 -c FFFFFF
check stdin-utf8 0 '<Font Color=#FFFFFF>\xc3\xa9\n' '\xc3\xa9' -- -c 000000 -c FFFFFF
check one-colour 2 '' '' -- -c 000000 ab
check six-colours 2 '' '' -- -c 000000 -c 000000 -c 000000 -c 000000 -c 000000 -c 000000 ab
check bad-colour 2 '' '' -- -c 00000G -c FFFFFF ab
check short-colour 2 '' '' -- -c FFF -c FFFFFF ab
check missing-colour 2 '' '' -- -c 000000 -c
check unknown-option 2 '' '' -- --shiny -c 000000 -c FFFFFF ab
# Windows passes arguments as UTF-16, which cannot hold a broken byte.
[[ -z $VULSER_RUN ]] && check bad-utf8-arg 2 '' '' -- -c 000000 -c FFFFFF "$(printf 'a\xff')"
check bad-utf8-stdin 2 '' 'fine\nbro\xc3ken\n' -- -c 000000 -c FFFFFF
check bad-utf8-json 2 '' 'fine\n\xff\n' -- --format json -c 000000 -c FFFFFF
check surrogate 2 '' '\xed\xa0\x80' -- -c 000000 -c FFFFFF

# Output that cannot be written: one line on standard error and status 1.
write_fails() {
  cases=$((cases + 1))
  local name=$1 redirect=$2
  shift 2
  local err status
  err=$(eval '$VULSER_RUN "$tool" "$@"' "$redirect" 2>&1 >/dev/null; true)
  eval '$VULSER_RUN "$tool" "$@"' "$redirect" 2>/dev/null && status=0 || status=$?
  if [[ $status != 1 || $(printf '%s\n' "$err" | wc -l) != 1 || $err != "vulser-fade: cannot write"* ]]; then
    echo "FAIL $name: status $status, stderr [$err]"; failures=$((failures + 1))
  fi
}
if [[ -z $VULSER_RUN && -w /dev/full ]]; then
  write_fails help-to-full-disk '>/dev/full' --help
  write_fails fade-to-full-disk '>/dev/full' -c 000000 -c FFFFFF ab
  write_fails closed-output '>&-' -c 000000 -c FFFFFF ab
fi

rm -f /tmp/vulser-cli-err.$$
echo "vulser-fade: $((cases - failures)) passed, $failures failed"
[[ $failures == 0 ]]
