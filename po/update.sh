#!/bin/sh
# Brings every catalogue in po/ up to the texts in the sources: new texts
# arrive untranslated, changed ones fuzzy, gone ones commented out. A
# translator then fills in what po/check.sh names.
set -eu
cd "$(dirname "$0")"
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
./extract.sh "$pot"
for lang in $(cat LINGUAS); do
  msgmerge --quiet --update --backup=none --no-wrap --sort-by-file "$lang.po" "$pot"
done
