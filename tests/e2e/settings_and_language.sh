#!/usr/bin/env bash
# The real program: a person's run reads the desktop's settings file, headless and
# scripted runs leave it alone unless --config names one, and the screens speak the
# language the locale (or --lang) asks for. A window on SDL's dummy display stands in
# for a desktop.
. "$(dirname "$0")/lib.sh"
BIN=$(cd "$(dirname "$GAME")" && pwd)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset LANGUAGE LC_ALL LC_MESSAGES LANG XDG_CONFIG_HOME

CFG=$WORK/config
FILE=$CFG/kerblam/settings.ini
mkdir -p "$CFG/kerblam"
printf 'body=2\ncolour=#nothex\n' >"$FILE"
cp "$FILE" "$WORK/original.ini"
said_once() { [ "$(grep -c "settings.ini" "$1")" = 1 ]; }
# catches_term PID: the game handles SIGTERM by now (SDL turns it into a quit once its
# events have started); before that a TERM would kill it outright.
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}

# A person's run: the bad key costs one line naming the file; nothing changed, so
# nothing is written; the end of the session ends it cleanly.
XDG_CONFIG_HOME=$CFG "$GAME" >"$WORK/person.log" 2>&1 &
pid=$!
PIDS+=($pid)
wait_for 60 grep -q "settings.ini: line 2: bad colour" "$WORK/person.log" || fail "the person's run did not read $FILE"
wait_for 60 catches_term "$pid" || fail "the person's run never started its events"
kill -TERM "$pid"
wait_exit "$pid" 60
[ "$STATUS" = 0 ] || fail "the person's run ended with $STATUS"
said_once "$WORK/person.log" || fail "more than one line about the settings"
cmp -s "$FILE" "$WORK/original.ini" || fail "the file was rewritten though nothing changed"

# Without a home for them the settings are not remembered, with one line saying so.
env -u HOME "$GAME" >"$WORK/homeless.log" 2>&1 &
pid=$!
PIDS+=($pid)
wait_for 60 grep -q "settings are not remembered" "$WORK/homeless.log" || fail "no word about the missing home"
wait_for 60 catches_term "$pid" || fail "the homeless run never started its events"
kill -TERM "$pid"
wait_exit "$pid" 60
[ "$STATUS" = 0 ] || fail "the homeless run ended with $STATUS"

# Headless and scripted runs neither read it nor make one.
for args in "--headless --frames 3" "--frames 3" "--headless --no-pacing --host --port $PORT --frames 3"; do
  # shellcheck disable=SC2086
  XDG_CONFIG_HOME=$CFG "$GAME" $args >"$WORK/scripted.log" 2>&1
  grep -q "settings" "$WORK/scripted.log" && fail "$args read the settings"
  # shellcheck disable=SC2086
  XDG_CONFIG_HOME=$WORK/fresh "$GAME" $args >/dev/null 2>&1
  [ -e "$WORK/fresh" ] && fail "$args made a settings folder"
done
cmp -s "$FILE" "$WORK/original.ini" || fail "a scripted run changed the file"

# --config names the file for any run.
"$GAME" --headless --frames 3 --config "$FILE" >"$WORK/config.log" 2>&1 || fail "--config run failed"
said_once "$WORK/config.log" || fail "--config did not read $FILE"

# A FIFO named by --config: one line, the defaults, no wait for a writer that never comes,
# and a remembered --lobby does not replace it.
mkfifo "$WORK/fifo.ini"
timeout 60 "$GAME" --headless --frames 3 --config "$WORK/fifo.ini" --lobby "[::1]:8932" >"$WORK/fifo.log" 2>&1 ||
  fail "--config naming a FIFO ended with $? (124: it waited for a writer)"
grep -q "fifo.ini (not a regular file)" "$WORK/fifo.log" || fail "no word about the FIFO"
[ -p "$WORK/fifo.ini" ] || fail "the FIFO was replaced"

# A matchmaking server given as an IPv6 address is remembered and used by the next run.
"$GAME" --headless --frames 3 --config "$WORK/lobby.ini" --lobby "[::1]:8932" >"$WORK/lobby.log" 2>&1 || fail "--lobby run failed"
grep -q 'lobby="\[::1\]:8932"' "$WORK/lobby.ini" || fail "the IPv6 lobby was not remembered: $(cat "$WORK/lobby.ini" "$WORK/lobby.log")"

# The language: Japanese for no locale, C, POSIX and ja; English for any other, over
# LANGUAGE's list, or by --lang. Compared as pictures of the title's menu.
# shot NAME [VAR=VALUE...] [-- OPTION...]
shot() {
  local name=$1 vars=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  env "${vars[@]}" "$GAME" --headless --no-pacing --frames 30 --screenshot "25:$WORK/$name.png" "$@" >"$WORK/$name.log" 2>&1 ||
    fail "screenshot $name"
}
shot none
shot c LANG=C
shot posix LC_ALL=POSIX LANG=en_US.UTF-8
shot ja LANG=ja_JP.UTF-8
shot c-language LANG=C.UTF-8 LANGUAGE=en
shot ja-language LANG=en_US.UTF-8 LANGUAGE=ja
shot ja-option LANG=en_US.UTF-8 LANGUAGE=en -- --lang ja
shot en LANG=en_US.UTF-8
shot fr LANG=fr_FR.UTF-8
shot messages LC_MESSAGES=de_DE.UTF-8 LANG=ja_JP.UTF-8
shot en-language LANG=ja_JP.UTF-8 LANGUAGE=fr:en
shot en-option LANG=C -- --lang en
for s in c posix ja c-language ja-language ja-option; do
  cmp -s "$WORK/none.png" "$WORK/$s.png" || fail "$s is not the Japanese title"
done
for s in fr messages en-language en-option; do
  cmp -s "$WORK/en.png" "$WORK/$s.png" || fail "$s is not the English title"
done
cmp -s "$WORK/none.png" "$WORK/en.png" && fail "the English title is the Japanese one"
grep -q "English" "$WORK"/*.log && fail "a run beside its catalogue missed it"

# A program without its catalogue says so once and speaks Japanese.
mkdir -p "$WORK/alone"
cp "$GAME" "$WORK/alone/kerblam"
"$WORK/alone/kerblam" --headless --frames 3 --lang en >"$WORK/alone.log" 2>&1 || fail "the lone program failed"
[ "$(grep -c "English texts are missing" "$WORK/alone.log")" = 1 ] || fail "no word about the missing catalogue"

"$GAME" --headless --frames 3 --lang fr >"$WORK/badlang.log" 2>&1
[ $? = 2 ] || fail "--lang fr was taken"
grep -q -- "--lang needs ja or en" "$WORK/badlang.log" || fail "no word about --lang"
echo ok
