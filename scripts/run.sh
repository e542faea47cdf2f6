#!/bin/sh
# Installs what building and running needs, builds Trovix without its tests
# and opens it on the current directory. Arguments go to trovix (see
# trovix --help).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" --run
"$here/scripts/build.sh" -DTROVIX_TESTS=OFF
exec "$here/${TROVIX_BUILD_DIR:-build}/bin/trovix" "$@"
