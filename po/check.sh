#!/bin/sh
# Fails when a text of Trovix's own has no translation in a catalogue of
# po/LINGUAS (missing, empty or fuzzy), or a catalogue does not compile
# (msgfmt --check: its header, and placeholders and C formats that match
# their English).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./extract.sh "$work/trovix.pot"
failed=0
for lang in $(cat LINGUAS); do
  if ! msgfmt --check --output-file=/dev/null "$lang.po" 2>"$work/err"; then
    echo "po/$lang.po does not compile:"; cat "$work/err"; failed=1
  fi
  msgmerge --quiet --no-wrap --force-po "$lang.po" "$work/trovix.pot" -o "$work/$lang.po"
  msgattrib --force-po --untranslated --no-obsolete --no-wrap "$work/$lang.po" -o "$work/$lang.missing"
  msgattrib --force-po --only-fuzzy --no-obsolete --no-wrap "$work/$lang.po" -o "$work/$lang.fuzzy"
  for kind in missing fuzzy; do
    if grep -q '^msgid "[^"]' "$work/$lang.$kind" 2>/dev/null; then
      echo "po/$lang.po: texts $kind (run po/update.sh and translate them):"
      grep -A1 '^#:' "$work/$lang.$kind" | grep '^msgid' | head -n 20
      failed=1
    fi
  done
  # A placeholder the English has and the translation lacks would lose a
  # path or a reason from the message.
  python3 - "$work/$lang.po" <<'PY' || failed=1
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
bad = 0
for m in re.finditer(r'\nmsgid ((?:"(?:[^"\\]|\\.)*"\n?)+)msgstr ((?:"(?:[^"\\]|\\.)*"\n?)+)', text):
    join = lambda s: "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', s))
    english, german = join(m.group(1)), join(m.group(2))
    if not english or not german:
        continue
    if sorted(re.findall(r"\{\d+\}", english)) != sorted(re.findall(r"\{\d+\}", german)):
        print(f"{sys.argv[1]}: placeholders differ: {english!r} -> {german!r}")
        bad = 1
sys.exit(bad)
PY
done
exit "$failed"
