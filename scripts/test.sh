#!/bin/sh
# Installs what is missing (both package sets), builds Trovix with its tests
# and runs them.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --run --test
./scripts/build.sh -DTROVIX_TESTS=ON
cd "${TROVIX_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
