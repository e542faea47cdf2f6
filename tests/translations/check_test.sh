#!/bin/sh
# po/check.sh itself: it fails a copy of the German catalogue that lacks a
# translation (a paragraph of several lines too), keeps a fuzzy one, loses
# a placeholder, or does not compile, and says which.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# A copy of de.po with one change: python code that edits `s`, the text.
doctor() {
  python3 - "$top/po/de.po" "$work/$1.po" "$2" <<'PY'
import re, sys
s = open(sys.argv[1], encoding="utf-8").read()
exec(sys.argv[3])
open(sys.argv[2], "w", encoding="utf-8").write(s)
PY
  cmp -s "$top/po/de.po" "$work/$1.po" && { echo "FAIL: $1: the doctoring changed nothing"; failed=1; }
  return 0
}
# A paragraph of --help, one msgstr of several lines, left untranslated.
doctor multiline 's = re.sub(r"(msgid \"\"\n\"Usage: trovix[^\n]*\n(?:\"[^\n]*\n)*)msgstr \"\"\n(?:\"[^\n]*\n)+", lambda m: m.group(1) + "msgstr \"\"\n", s, count=1)'
doctor empty 's = re.sub(r"(msgid \"Hidden files are shown.\"\n)msgstr \"[^\n]*\"", lambda m: m.group(1) + "msgstr \"\"", s, count=1)'
doctor missing 's = re.sub(r"\n#:[^\n]*\nmsgid \"Cancel\"\nmsgstr \"[^\n]*\"\n", "\n", s, count=1)'
doctor fuzzy 's = s.replace("\nmsgid \"Hidden files are shown.\"", "\n#, fuzzy\nmsgid \"Hidden files are shown.\"", 1)'
doctor placeholder 's = re.sub(r"(msgid \"Made the folder \{1\}.\"\nmsgstr \"[^\n]*)\{1\}", r"\1", s, count=1)'
doctor syntax 's = s.replace("\nmsgstr \"", "\nmsgstr ", 1)'
doctor charset 's = s.replace("\"Content-Type: text/plain; charset=UTF-8\\n\"\n", "", 1)'
doctor plurals 's = s.replace("plural=(n != 1);", "plural=(n != 1;", 1)'
# Each fails, and for its own reason.
while read -r kind says; do
  if sh "$top/po/check.sh" "$work/$kind.po" >"$work/out" 2>&1; then
    echo "FAIL: $kind: po/check.sh passed it"; failed=1
  elif ! grep -q "$says" "$work/out"; then
    echo "FAIL: $kind: po/check.sh failed without saying \"$says\":"; cat "$work/out"; failed=1
  fi
done <<CASES
multiline translate it): 'Usage: trovix
empty translate it): 'Hidden files are shown.'
missing translate it): 'Cancel'
fuzzy fuzzy (check it
placeholder placeholders differ: 'Made the folder {1}.'
syntax does not compile
charset does not compile
plurals does not compile
CASES
exit "$failed"
