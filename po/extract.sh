#!/bin/sh
# Writes the template of every text marked with _(), _n() or N_() in the product's
# sources to FILE.pot. Run from anywhere.
#   po/extract.sh FILE.pot
set -eu
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
# shellcheck disable=SC2046
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=_n:1,2 --keyword=N_ --add-comments=TRANSLATORS: \
  --package-name=trovix --msgid-bugs-address=trovix@trovix.org --sort-by-file --add-location=file \
  --no-wrap --force-po -o "$out" $(po/sources.sh)
