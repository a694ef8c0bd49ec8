#!/bin/bash
# The flows a user types, typed for real: keystrokes from xdotool into the
# stand-in chat client and the toolbar, under Wine with a window manager,
# judged by the lines the room receives (the stand-in's log) and the
# registry.
#   typed_test.sh STANDIN-CLIENT.EXE VULSER.EXE WINDOW-TEXT.EXE
# VULSER_RUN runs a Windows program; DISPLAY is the display to type on.
# Wine takes the ANSI code page of the client's boxes from the locale
# (LC_ALL, LANG): the lines typed are in its script, Russian for 1251,
# Japanese for 932, French for any other.
set -uo pipefail
client_exe=$1 vulser_exe=$2 window_text=$3
run=${VULSER_RUN:-wine}
# The toolbar keeps whatever it saves under our tests' own registry key.
export VULSER_TEST_STORE=1
passed=0 failed=0
pids=()
log=$PWD/typed-$$.log
layout=""    # the keyboard's, when not the display's own (French)
own_keys=0   # whether the letters of the lines get keys of their own (below)
case ${LC_ALL:-${LANG:-}} in
  ru_RU*) codepage=CP1251 own_line="привет & <3" name="Мой цвет" unsent="ещё не отправлено" own_keys=1 ;;
  # Wine in a Japanese locale reads the keys as a Japanese keyboard's, as
  # users in Japan have.
  ja_JP*) codepage=CP932 own_line="こんにちは & <3" name="私の色" unsent="まだ送らない" layout=jp own_keys=1 ;;
  *) codepage=CP1252 own_line="café & <3" name="vert été" unsent="pas encore envoyé" ;;
esac
echo "typing in ${LC_ALL:-${LANG:-the C locale}}: the client's code page is $codepage"
: >"$log"
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -f "$log"; restore_layout' EXIT

check() {  # check WHAT COMMAND...: one result
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $what"
    echo "  the room received:"
    lines | sed 's/^/    /'
  fi
}

# Polls COMMAND... until it holds, for a generous minute.
eventually() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The lines the room received, as text (UTF-8 from the client's code page);
# tags are kept.
lines() {
  local room hex micros
  while read -r room hex micros; do
    printf '%b\n' "$(sed 's/../\\x&/g' <<<"$hex")"
  done <"$log" | iconv -c -f "$codepage" -t UTF-8
}
count() { lines | wc -l; }
newest() { lines | tail -n 1; }
# Line N (from 1) and after: only what this flow made the room receive.
since() { lines | tail -n +"$1"; }
visible() { sed 's/<Font Color=#[0-9A-F]\{6\}>//g'; }

has_line() {  # has_line FROM PATTERN: a line received since FROM matches
  since "$1" | grep -q -- "$2"
}
has_exact() {  # has_exact FROM TEXT: TEXT itself received since FROM
  since "$1" | grep -qxF -- "$2"
}
has_faded() {  # has_faded FROM TEXT: a faded line of TEXT received since FROM
  since "$1" | grep "^<Font Color=#" | visible | grep -qxF -- "$2"
}

# The toolbar and the command list both carry the program's name: the list
# is the one that is not the toolbar.
named() { xdotool search --onlyvisible --name '^tovrek auto-vulser$' 2>/dev/null; }
toolbar=""
# The toolbar shows once it has announced itself: found then, by its name.
toolbar_shown() { toolbar=$(named | head -n 1) && [[ -n $toolbar ]]; }
help_window() { named | grep -vx -- "$toolbar" | head -n 1; }
help_open() { [[ -n $(help_window) ]]; }
help_has_keyboard() { local help; help=$(help_window) && [[ -n $help && $(xdotool getwindowfocus 2>/dev/null) == "$help" ]]; }
help_gone() { ! help_open; }

# The toolbar is 205 x 100 pixels at 96 dpi, its text line 4 to 201 across
# and 80 to 94 down: clicked in its middle at whatever resolution.
# Typing goes on once the toolbar has the keyboard.
toolbar_has_keyboard() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$toolbar" ]]; }
click_text_line() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$toolbar")"
  xdotool mousemove --window "$toolbar" $((WIDTH * 102 / 205)) $((HEIGHT * 87 / 100)) click 1
  eventually toolbar_has_keyboard || echo "the toolbar did not take the keyboard"
}
# The room takes the keyboard a while after it is raised: openbox may be
# busy still with a change of keyboard.
room_has_keyboard() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$frame" ]]; }
to_room() {
  timeout 60 xdotool windowactivate --sync "$frame"
  eventually room_has_keyboard || echo "the room did not take the keyboard"
}

type_text() { xdotool type --delay 30 -- "$1"; }  # types TEXT into whatever has the keyboard
# Whether the room's box or the toolbar's line holds TEXT (window-text waits
# until it does; the text goes to it as hex, past any locale's reading).
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
room_holds() { "$run" "$window_text" room "$(hex "$1")" | tr -d '\r'; }
line_holds() { "$run" "$window_text" line "$(hex "$1")" | tr -d '\r'; }
type_line() {  # types TEXT, then Enter
  type_text "$1"
  xdotool key Return
}

windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

# The keyboard of this run, set before any of our programs starts: Wine
# reads the keys once, when a program starts, and a program reads a key
# bound anew while it runs as another key or as none. xdotool types a
# letter that no key has on a key it binds to that letter for the moment,
# and a letter of another group (a second layout) by switching the group
# around its key, which Wine reads from whatever key came last: on a busy
# machine letters come out in the wrong script. So every letter of this
# run's lines that is not ASCII gets a key of its own in the layout's
# only group, lower and upper case: keys from 120 up (where layouts have
# their multimedia keys), modifiers left alone. Wine gives the keys it has
# no virtual key for one of some thirty spare ones, in the order of their
# keycodes; the layout's own below 120 take a few, ours the next.
# The display's keyboard comes back at the end.
display_layout=""
restore_layout() { if [[ -n $display_layout ]]; then setxkbmap "$display_layout"; fi; }
keys_of_their_own() {  # keys_of_their_own TEXT: a key for each letter of TEXT not in ASCII
  local modifiers keys=() bindings=() letters="" n=0 i letter code lower upper
  modifiers=" $(xmodmap -pm | grep -o '(0x[0-9a-f]*)' | tr -d '()' | while read -r k; do echo $((k)); done | tr '\n' ' ') "
  for ((i = 120; i <= 255; i++)); do [[ $modifiers == *" $i "* ]] || keys+=("$i"); done
  for ((i = 0; i < ${#1}; i++)); do
    letter=${1:i:1}
    printf -v code '%d' "'$letter"
    ((code >= 0x80)) && [[ $letters != *"$letter"* ]] || continue
    lower=${letter,,} upper=${letter^^}
    letters+=$lower$upper
    printf -v lower 'U%04X' "'$lower"
    printf -v upper 'U%04X' "'$upper"
    [[ $upper == "$lower" ]] && upper=""
    bindings+=(-e "keycode ${keys[n]} = $lower $upper")
    n=$((n + 1))
  done
  if ((n > 20)); then
    echo "more letters than Wine has spare keys for: $1" >&2
    return 1
  fi
  ((n == 0)) || xmodmap "${bindings[@]}"
}
# xdotool also types a character on the first key that has it, at any
# level: "<" on the French keyboard's Z key, with AltGr and Shift, where a
# French user presses the "<" key; on a busy machine Wine may miss the
# AltGr and read "Z". So a key that has "<" beyond its first two levels
# loses it there, when another key has it on its own.
plain_less() {
  local key bindings=()
  while read -r key; do bindings+=(-e "$key"); done < <(xmodmap -pke | awk '$4 == "less" || $5 == "less" { plain = 1 }
    { for (i = 8; i <= NF; i++) if ($i == "less") { $i = "NoSymbol"; found[NR] = $0 } }
    END { if (plain) for (n in found) print found[n] }')
  ((${#bindings[@]} == 0)) || xmodmap "${bindings[@]}"
}
display_layout=$(setxkbmap -query | awk '$1 == "layout:" { print $2 }')
[[ -z $layout ]] || setxkbmap "$layout"
plain_less
((own_keys == 0)) || keys_of_their_own "$own_line$name$unsent" || exit 1

"$run" "$client_exe" --room lobby "$(windows_path "$log")" >/dev/null 2>&1 &
pids+=($!)
# Searched again until found: a search fails outright when a window it
# looks at goes meanwhile, as Wine's do while a program starts.
frame=""
client_shown() { frame=$(xdotool search --name '^stand-in chat client$' 2>/dev/null | head -n 1) && [[ -n $frame ]]; }
check "the stand-in client shows" eventually client_shown
[[ -n $frame ]] || exit 1
"$run" "$vulser_exe" >/dev/null 2>&1 &
pids+=($!)
check "the toolbar announces itself" eventually has_line 1 'tovrek auto-vulser by qex - load'
check "the toolbar shows" eventually toolbar_shown

# The saved fades, in the registry of this test's Wine prefix.
# Our programs keep their fades under the tests' own key here
# (VULSER_TEST_STORE above), never under the user's.
settings='HKCU\Software\tovrek-vulser tests\tovrekvulser'
saved() { "$run" reg query "$settings\\$1" /v color1 >/dev/null 2>&1; }
"$run" reg delete "$settings\\$name" /f >/dev/null 2>&1

# In the room's own box: a command, a faded line, a command again. On the
# French keyboard é has a key of its own and & < 3 are on theirs.
to_room
from=$(($(count) + 1))
type_line "/auto on"
check "\"/auto on\" typed in the room is answered" eventually has_line "$from" 'tovrek auto-vulser - auto vulse on$'
type_line "hello room"
check "a line typed in the room is faded" eventually has_faded "$from" "hello room"
type_line "$own_line"
check "a line in the code page's script typed in the room is faded" eventually has_faded "$from" "$own_line"

# A fade saved under a name in the script, with auto-fade on: the reply,
# the registry key of that very name, and the colours back on "/load".
# What is saved are the sliders: "/rnd" sets them first.
type_line "/rnd"
check "\"/rnd\" before \"/save\" is answered" eventually has_line "$from" 'tovrek auto-vulser - colors randomized$'
type_line "saved colours"
check "a line faded before \"/save\"" eventually has_faded "$from" "saved colours"
saved_fade=$(newest)
type_line "/save $name"
check "\"/save $name\" is answered" eventually has_line "$from" "tovrek auto-vulser - custom vulse saved: $name\$"
check "\"/save $name\": the registry key has that name" saved "$name"
from=$(($(count) + 1))
type_line "/rnd"
check "\"/rnd\" after \"/save\" is answered" eventually has_line "$from" 'tovrek auto-vulser - colors randomized$'
from=$(($(count) + 1))
type_line "/load $name"
check "\"/load $name\" is answered" eventually has_line "$from" "tovrek auto-vulser - custom vulse loaded: $name\$"
type_line "saved colours"
check "a line faded after \"/load $name\"" eventually has_faded "$from" "saved colours"
check "\"/load $name\": the saved colours are back" test "$(newest)" == "$saved_fade"

type_line "/auto off"
check "\"/auto off\" typed in the room is answered" eventually has_line "$from" 'tovrek auto-vulser - auto vulse off$'
type_line "$own_line"
check "auto-fade off: the line in the script goes as typed" eventually has_exact "$from" "$own_line"

# "/help": the command list comes up with the keyboard, Enter or Escape
# closes it, nothing reaches the room, and the client takes typing at once.
for key in Return Escape; do
  from=$(($(count) + 1))
  type_line "/help"
  check "the command list has the keyboard ($key)" eventually help_has_keyboard
  xdotool key "$key"
  check "$key closes the command list" eventually help_gone
  type_line "after $key"
  check "the client takes typing again after $key" eventually has_line "$from" "^after $key\$"
  check "nothing else reached the room ($key)" test "$(since "$from" | wc -l)" -eq 1
done

# The toolbar's own text line: clicked, typed, faded into the room; words
# typed in the room's box and not sent are there again after the send.
# Typing moves on from a box once it holds what was typed, as a user's eyes
# would: a client still busy with earlier events when the toolbar is
# clicked may take Wine's foreground back from it, and what is typed next
# goes nowhere.
from=$(($(count) + 1))
click_text_line
type_text "$own_line"
check "the toolbar's line holds the line in the script typed there" line_holds "$own_line"
xdotool key Return
check "a line in the script typed on the toolbar is faded into the room" eventually has_faded "$from" "$own_line"
to_room
type_text "$unsent"
check "the room's box holds the words typed there" room_holds "$unsent"
click_text_line
type_text "from the toolbar"
check "the toolbar's line holds the line typed there" line_holds "from the toolbar"
xdotool key Return
check "a line typed on the toolbar is faded into the room" eventually has_faded "$from" "from the toolbar"
# The words come back 0.3 s after the send (what is typed on the toolbar
# meanwhile is lost when its line empties): Enter in the room until they
# go (an empty box sends nothing).
to_room
from=$(($(count) + 1))
kept_words_sent() {
  xdotool key Return
  has_exact "$from" "$unsent"
}
check "the words not sent are kept across the toolbar's sends" eventually kept_words_sent
check "and nothing else reached the room" test "$(since "$from" | wc -l)" -eq 1

# Our program stopped (SIGSTOP: how a hung, busy or paged-out program looks
# to the client), with auto-fade on: an ordinary line is faded inside the
# client as before and leaves at once; a command holds the client a few
# seconds at most and goes as typed; once our program runs again, "/rnd"
# is answered and the next line shows the new colours; once it is killed,
# lines go as typed at once. "At once" is against a faded line's Enter
# timed in this very run while our program ran: a busy machine slows both
# alike, while waiting on our program would add the client's whole wait
# for a report (2 s).
# The program's processes: Wine may run it beside the one we launched. This
# script, its subshells and whatever started it name it too; other prefixes'
# programs are not ours.
starters=" $$ "
for ((p = $$; p > 1; )); do
  p=$(ps -o ppid= -p "$p" | tr -d ' ')
  starters+="$p "
done
program_pids() {
  local p
  for p in $(pgrep -f 'vulser\.exe'); do
    [[ $starters == *" $p "* || $(ps -o comm= -p "$p") == bash ]] && continue
    # Only ours: a program of this Wine prefix, not another test's or user's.
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
}
signal_program() { local p; for p in $(program_pids); do kill "-$1" "$p"; done; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
held_ms=0
more_than() { (($(count) > $1)); }
enter_and_wait() {  # presses Enter and waits for a new line; held_ms: how long
  local before start
  before=$(count) start=$(now_ms)
  xdotool key Return
  eventually more_than "$before"
  held_ms=$(($(now_ms) - start))
  echo "the Enter of \"$(newest | visible)\" held the client $held_ms ms"
}
to_room
from=$(($(count) + 1))
type_line "/auto on"
check "\"/auto on\" again" eventually has_line "$from" 'tovrek auto-vulser - auto vulse on$'
type_text "same words"
enter_and_wait
plain_ms=$held_ms
check "a line is faded while our program runs" eventually has_faded "$from" "same words"
running_fade=$(newest)
check "our program's processes" test -n "$(program_pids)"
signal_program STOP
xdotool type --delay 30 -- "same words"
enter_and_wait
check "stopped: the line is faded as before" test "$(newest)" == "$running_fade"
check "stopped: the faded line left at once (${held_ms} ms, running ${plain_ms} ms)" test "$held_ms" -lt $((plain_ms + 1500))
xdotool type --delay 30 -- "/rnd"
enter_and_wait
check "stopped: a command goes as typed" test "$(newest)" == "/rnd"
check "stopped: a command holds the client a few seconds at most (${held_ms} ms)" test "$held_ms" -lt $((plain_ms + 5000))
signal_program CONT
answered() {
  type_line "/rnd"
  sleep 0.5
  [[ $(newest) == *'tovrek auto-vulser - colors randomized' ]]
}
check "running again: \"/rnd\" is answered" eventually answered
from=$(($(count) + 1))
type_line "same words"
check "running again: the line is faded" eventually has_faded "$from" "same words"
check "running again: in the new colours" test "$(newest)" != "$running_fade"
signal_program KILL
gone() { [[ -z $(program_pids) ]]; }
check "killed: our program is gone" eventually gone
xdotool type --delay 30 -- "after the end"
enter_and_wait
check "killed: lines go as typed" test "$(newest)" == "after the end"
check "killed: at once (${held_ms} ms, running ${plain_ms} ms)" test "$held_ms" -lt $((plain_ms + 1500))

# Alt+F4 in the toolbar's text line closes it as its "x" does: the unload
# line goes to the room and the program ends.
from=$(($(count) + 1))
"$run" "$vulser_exe" >/dev/null 2>&1 &
pids+=($!)
check "started again, the toolbar announces itself" eventually has_line "$from" 'tovrek auto-vulser by qex - load$'
check "started again, the toolbar shows" eventually toolbar_shown
click_text_line
xdotool key alt+F4
check "Alt+F4: the unload line" eventually has_line "$from" 'tovrek auto-vulser by qex - unload$'
check "Alt+F4: the program ends" eventually gone

echo "$passed passed, $failed failed"
((failed == 0))
