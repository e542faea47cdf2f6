#!/bin/sh
# Installs the Debian packages Trovix needs, with apt-get, in two sets:
#   --run   what building and running the program needs
#   --test  what the tests, benchmarks, sanitizer and fuzzing runs and the
#           Debian package need on top of that
# Options may be combined; none means both sets. Safe to run again: only
# what is missing is installed. One package a line, in the set it serves.
set -eu
RUN_PACKAGES="
  build-essential
  cmake
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  libgl-dev
  libfontconfig-dev
  libsqlite3-dev
  zlib1g-dev
  libicu-dev
  libasound2-dev
  libcanberra-dev
  fonts-liberation
  xdg-utils
  gettext
  qt6-translations-l10n
"
TEST_PACKAGES="
  git
  sqlite3
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  xvfb
  xauth
  xdotool
  x11-utils
  clang
  libclang-rt-14-dev
  desktop-file-utils
  appstream
  groff-base
  python3
  lintian
  locales
  libc-l10n
"

sets=""
for arg in "$@"; do
  case $arg in
    --run) sets="$sets run" ;;
    --test) sets="$sets test" ;;
    *) echo "usage: $0 [--run] [--test]" >&2; exit 2 ;;
  esac
done
[ -n "$sets" ] || sets="run test"
PACKAGES=""
for set in $sets; do
  case $set in
    run) PACKAGES="$PACKAGES $RUN_PACKAGES" ;;
    test) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $missing
fi

# The tests run Trovix in German: that locale must exist.
case " $sets " in
  *" test "*)
    if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
      $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
      grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
      $SUDO locale-gen
    fi
    ;;
esac
