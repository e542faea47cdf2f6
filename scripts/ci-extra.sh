#!/bin/sh
# After the main tests: the Debian package built and checked, the slow
# reliability tests with bounded counts, short fuzz runs, the whole suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and random
# actions on that build's window. Counts and times can be raised for a long
# run:
#   TROVIX_KILLS (100), TROVIX_REFILLS (200), TROVIX_FUZZ_SECONDS (30 per target),
#   TROVIX_MONKEY_SECONDS (60); TROVIX_MONKEY_SEED plays a failed stream again
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=${TROVIX_BUILD_DIR:-build}
asan=${TROVIX_ASAN_BUILD_DIR:-build-asan}
fuzz=${TROVIX_FUZZ_BUILD_DIR:-build-fuzz}
step() { printf '\n== %s ==\n' "$*"; }

step "the Debian package: build it, check its contents and lintian"
tests/package/check.sh

step "slow reliability tests: kills during refills, two instances at once"
cmake -S . -B "$build" -DTROVIX_TESTS=ON -DTROVIX_SLOW_TESTS=ON >/dev/null
slow=0
cmake --build "$build" -j "$jobs" --target test_reliability_slow || slow=$?
[ "$slow" -ne 0 ] || (cd "$build" && TROVIX_KILLS=${TROVIX_KILLS:-100} \
  TROVIX_REFILLS=${TROVIX_REFILLS:-200} ctest -L slow -V --timeout 1800) || slow=$?
# The main build's plain ctest stays quick.
cmake -S . -B "$build" -DTROVIX_SLOW_TESTS=OFF >/dev/null
[ "$slow" -eq 0 ] || exit "$slow"

step "fuzzing: ${TROVIX_FUZZ_SECONDS:-30} s per target"
TROVIX_FUZZ_BUILD_DIR=$fuzz tests/fuzz/run.sh "${TROVIX_FUZZ_SECONDS:-30}"

step "the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DTROVIX_SANITIZE=ON >/dev/null
cmake --build "$asan" -j "$jobs"
# Leaks fail a test; each suppression says why in its file.
ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
LSAN_OPTIONS=suppressions=$(pwd)/tests/reliability/lsan-suppressions.txt:print_suppressions=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
# The display tests (the picker on Xvfb) run here too: the programs they
# start get the options above.
(cd "$asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 900)

step "random actions on the window under the sanitizers: ${TROVIX_MONKEY_SECONDS:-60} s"
python3 tests/reliability/monkey.py "$asan/bin/trovix"
