#!/bin/sh
# Fails when a text of Trovix's own has no translation in a catalogue of
# po/LINGUAS (missing, empty or fuzzy), a translation loses or invents a
# {N} placeholder, or a catalogue does not compile (msgfmt --check: its
# header, and C formats that match their English).
#   po/check.sh [CATALOGUE.po...]   (default: those of po/LINGUAS)
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
po=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  for lang in $(grep -v '^#' "$po/LINGUAS"); do set -- "$@" "$po/$lang.po"; done
fi
"$po/extract.sh" "$work/trovix.pot"
failed=0
for catalogue in "$@"; do
  # A warning counts: a header without its charset garbles every umlaut.
  if ! msgfmt --check --output-file=/dev/null "$catalogue" 2>"$work/err" || [ -s "$work/err" ]; then
    echo "$catalogue does not compile:"; cat "$work/err"; failed=1
    continue
  fi
  # The catalogue as po/update.sh would make it: what it lacks shows there.
  msgmerge --quiet --no-wrap --force-po "$catalogue" "$work/trovix.pot" -o "$work/merged.po"
  python3 - "$catalogue" "$work/merged.po" <<'PY' || failed=1
import ast, re, sys

def entries(text):
    """The catalogue's live entries (obsolete ones are all comment):
    (flags, msgid, msgstrs)."""
    for block in re.split(r"\n\s*\n", text):
        lines = [l for l in block.splitlines() if l.strip()]
        flags, fields, key = set(), {}, None
        for line in lines:
            if line.startswith("#,"):
                flags |= {f.strip() for f in line[2:].split(",")}
            elif line.startswith("#"):
                continue
            elif line.startswith('"'):
                fields[key] += ast.literal_eval(line)
            else:
                key, _, rest = line.partition(" ")
                fields[key] = ast.literal_eval(rest)
        if "msgid" not in fields:
            continue
        strs = [v for k, v in fields.items() if k.startswith("msgstr")]
        yield flags, fields["msgid"], strs

name, merged = sys.argv[1], sys.argv[2]
bad = 0
for flags, english, translations in entries(open(merged, encoding="utf-8").read()):
    if not english:
        continue  # the header
    shown = english.split("\n")[0][:70]
    if "fuzzy" in flags:
        print(f"{name}: fuzzy (check it, then drop the fuzzy mark): {shown!r}")
        bad = 1
    elif not all(translations):
        print(f"{name}: not translated (run po/update.sh and translate it): {shown!r}")
        bad = 1
    else:
        want = sorted(re.findall(r"\{\d+\}", english))
        for t in translations:
            if sorted(re.findall(r"\{\d+\}", t)) != want:
                print(f"{name}: placeholders differ: {english!r} -> {t!r}")
                bad = 1
sys.exit(bad)
PY
done
exit "$failed"
