#!/bin/sh
# The product's source files whose texts are Trovix's own, for xgettext:
# everything but the tests, benchmarks and tools. Run from the top folder.
git ls-files -- app host form navigation listing opening | grep -E '\.(cpp|h)$'
