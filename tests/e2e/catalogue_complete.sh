#!/usr/bin/env bash
# Every text the code marks for the screens (Tr, TrFill, TrMark) has an English
# translation in po/en.po: the marked texts are gathered from the sources by xgettext
# and compared with the catalogue by msgcmp, both of GNU gettext.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kerblam-po.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cd "$ROOT" || fail "no source tree"
find src -name '*.cpp' -o -name '*.h' | sort >"$WORK/files"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TrFill:1 --keyword=TrMark \
  --files-from="$WORK/files" --output="$WORK/kerblam.pot" 2>"$WORK/xgettext.log" || { cat "$WORK/xgettext.log"; fail "xgettext"; }
[ -s "$WORK/kerblam.pot" ] || fail "no marked text found in src"
grep -q '^msgid "接続"$' "$WORK/kerblam.pot" || fail "the join button's caption was not gathered"
msgcmp --no-fuzzy-matching po/en.po "$WORK/kerblam.pot" || fail "marked texts without an English translation in po/en.po (above)"
echo ok
