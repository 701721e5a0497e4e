#!/usr/bin/env bash
# The manual page keeps up with the program: every option `kerblam --help` names has an
# entry in the page's OPTIONS, and every exit status it lists one in EXIT STATUS; the page
# describes no option or status the program lacks; and its KEYS table says what the
# README's table of keys says, row by row.
. "$(dirname "$0")/lib.sh"
PAGE=$HERE/../../packaging/kerblam.6
[ -f "$PAGE" ] || fail "no manual page at $PAGE"

"$GAME" --help >"$WORK/help.txt" 2>&1 || fail "--help failed"
grep -o -- '--[a-z][a-z0-9-]*' "$WORK/help.txt" | sort -u >"$WORK/help-options"
[ -s "$WORK/help-options" ] || fail "--help names no option: $(cat "$WORK/help.txt")"

# The entries: the first line after each .TP of the OPTIONS section.
awk '/^\.SH / { in_options = ($2 == "OPTIONS") } in_options && prev == ".TP" { print } { prev = $0 }' "$PAGE" |
  sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z0-9-]*' | sort -u >"$WORK/page-options"

missing=$(comm -23 "$WORK/help-options" "$WORK/page-options" | tr '\n' ' ')
[ -z "$missing" ] || fail "the manual page has no entry for: $missing"
stale=$(comm -13 "$WORK/help-options" "$WORK/page-options" | tr '\n' ' ')
[ -z "$stale" ] || fail "the manual page describes options the program lacks: $stale"
# The exit statuses: the numbers under --help's "Exit status:", and the page's entries.
awk '/^Exit status:/ { on = 1; next } on && $1 ~ /^[0-9]+$/ { print $1 }' "$WORK/help.txt" | sort -u >"$WORK/help-statuses"
[ -s "$WORK/help-statuses" ] || fail "--help lists no exit status"
awk '/^\.SH / { on = ($2 == "EXIT") } on && prev == ".TP" { print } { prev = $0 }' "$PAGE" |
  sed -n 's/^\.B \([0-9][0-9]*\)$/\1/p' | sort -u >"$WORK/page-statuses"
missing=$(comm -23 "$WORK/help-statuses" "$WORK/page-statuses" | tr '\n' ' ')
[ -z "$missing" ] || fail "the manual page has no entry for exit status $missing"
stale=$(comm -13 "$WORK/help-statuses" "$WORK/page-statuses" | tr '\n' ' ')
[ -z "$stale" ] || fail "the manual page describes exit statuses the program lacks: $stale"

# The keys: the rows of the page's KEYS table and of the README's table under "## Keys",
# each as its cells joined by tabs (the page's \(em is the README's dash).
README=$HERE/../../README.md
awk '/^\.SH / { on = ($2 == "KEYS") } on && /^\.TE/ { on = 0 } on && prev_ts && !/^\.T/ { print } /^\.TS/ { prev_ts = 1 }
     /^l l/ { next }' "$PAGE" | grep -v '^l[ l]*\.$' | sed 's/\\(em/—/g' >"$WORK/page-keys"
awk '/^## / { on = ($0 == "## Keys") } on && /^\|/ && !/^\|---/ { print }' "$README" |
  sed 's/^| *//; s/ *|$//; s/ *| */\t/g' >"$WORK/readme-keys"
[ -s "$WORK/readme-keys" ] || fail "no table of keys in the README"
[ -s "$WORK/page-keys" ] || fail "no table in the manual page's KEYS"
diff -u "$WORK/readme-keys" "$WORK/page-keys" >"$WORK/keys.diff" ||
  fail "the manual page's keys and the README's disagree: $(cat "$WORK/keys.diff")"
echo ok
