#!/bin/sh
# Installs what is missing, builds Trovix and opens it on the current
# directory. Arguments go to trovix (see trovix --help).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
exec "$here/${TROVIX_BUILD_DIR:-build}/bin/trovix" "$@"
