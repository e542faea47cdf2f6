#!/bin/sh
# Installs every Debian package Trovix needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -eu
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
PACKAGES="build-essential cmake pkg-config git \
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev \
  libsqlite3-dev sqlite3 libicu-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libasound2-dev libcanberra-dev \
  fonts-liberation xvfb xauth xdg-utils xdotool \
  clang libclang-rt-14-dev"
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
