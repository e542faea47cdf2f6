#!/bin/sh
# Configures and builds Trovix in ./build (or $TROVIX_BUILD_DIR). Extra
# arguments go to CMake's configure step.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${TROVIX_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
