#!/bin/sh
# Builds the table view's benchmarks in ./build-bench and runs them: opening a
# 1,000,000-row SQLite table and dBASE file to the first painted rows,
# against 10-row ones, with peak memory and scrolling to the end; then the
# hostile files (huge cells, views that never yield or never end, a wide
# dBASE file), each window's first paint and peak memory; then the
# navigator's answer time while hostile table files open in the view's own
# process. Extra arguments go to both (--rows N, --runs N, --root DIR;
# trovix_table_bench also --hostile-runs N, --only hostile|large).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${TROVIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIX_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${TROVIX_JOBS:-6}" --target trovix_table_bench trovix_table_open \
  trovix_table_answer trovix >/dev/null
"$BUILD_DIR/bench/trovix_table_bench" --open "$BUILD_DIR/bench/trovix_table_open" "$@"
echo
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/trovix_table_answer" --trovix "$BUILD_DIR/bin/trovix" "$@"
