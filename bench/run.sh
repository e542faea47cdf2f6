#!/bin/sh
# Builds the benchmarks in ./build-bench and runs every case, printing the
# machine and the table of medians, floors, ratios and targets. Extra
# arguments go to trovix_bench (e.g. --sizes 11000,110000 --cases navigate).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${TROVIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIX_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" \
  --target trovix_bench trovix_floor trovix_floor_plain trovix_start_qt trovix_start_trovix trovix >/dev/null
echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "sqlite $(sqlite3 --version 2>/dev/null | cut -d' ' -f1), $(uname -sr)"
QT_QPA_PLATFORM=offscreen exec "$BUILD_DIR/bench/trovix_bench" \
  --floor "$BUILD_DIR/bench/trovix_floor" \
  --floor-plain "$BUILD_DIR/bench/trovix_floor_plain" \
  --start-trovix "$BUILD_DIR/bench/trovix_start_trovix" \
  --start-qt "$BUILD_DIR/bench/trovix_start_qt" \
  --trovix "$BUILD_DIR/bin/trovix" "$@"
