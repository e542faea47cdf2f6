#!/bin/sh
# Builds the table view's benchmark in ./build-bench and runs it: opening a
# 1,000,000-row SQLite table and dBASE file to the first painted rows,
# against 10-row ones, with peak memory and scrolling to the end; then the
# hostile files (huge cells, views that never yield or never end, a wide
# dBASE file), each window's first paint and peak memory. Extra arguments
# go to trovix_table_bench (--rows N, --runs N, --hostile-runs N,
# --root DIR, --only hostile|large).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${TROVIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIX_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${TROVIX_JOBS:-6}" --target trovix_table_bench trovix_table_open >/dev/null
exec "$BUILD_DIR/bench/trovix_table_bench" --open "$BUILD_DIR/bench/trovix_table_open" "$@"
