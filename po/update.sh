#!/bin/sh
# Brings every catalogue of po/LINGUAS up to the texts in the sources: new
# texts arrive untranslated, changed ones fuzzy, gone ones commented out; a
# language new in LINGUAS gets its catalogue. A translator then fills in
# what po/check.sh names.
set -eu
cd "$(dirname "$0")"
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
./extract.sh "$pot"
for lang in $(grep -v '^#' LINGUAS); do
  if [ -f "$lang.po" ]; then
    msgmerge --quiet --update --backup=none --no-wrap --sort-by-file "$lang.po" "$pot"
  else
    msginit --no-translator --no-wrap --locale="$lang" --input="$pot" --output-file="$lang.po"
  fi
done
