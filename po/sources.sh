#!/bin/sh
# The product's source files whose texts are Trovix's own, for xgettext:
# everything but the tests, benchmarks and tools, new files not yet
# committed included. Run from the top folder.
{
  git ls-files --cached --others --exclude-standard -- app host form navigation listing opening 2>/dev/null ||
    find app host form navigation listing opening -type f
} | grep -E '\.(cpp|h)$' | sort -u | while read -r f; do [ ! -f "$f" ] || echo "$f"; done
