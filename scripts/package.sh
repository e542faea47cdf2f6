#!/bin/sh
# Builds a Debian binary package of Trovix for this machine's Debian
# release, from a build of its own with Debian's compiler flags and an
# installation under /usr, into build-package/. Its dependencies are those
# dpkg-shlibdeps finds in the program and its sound library, and the Qt
# platform plugins they load. The last line of standard output is the
# package's path; everything else goes to standard error.
#   TROVIX_MAINTAINER   the Maintainer field (default: the Trovix authors)
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build-package
build=$out/build
# dpkg-shlibdeps looks for the package's files and name where a source
# package keeps them: debian/trovix and debian/control.
stage=$out/debian/trovix
maintainer=${TROVIX_MAINTAINER:-The Trovix authors <trovix@trovix.org>}
exec 3>&1 1>&2

. /etc/os-release
arch=$(dpkg --print-architecture)
upstream=$(sed -n 's/^project(trovix VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
released=$(sed -n 's/^set(TROVIX_RELEASE_DATE \([0-9-]*\))/\1/p' CMakeLists.txt)
# One revision per Debian release it is built for: ~deb12 sorts before a
# package that Debian itself might ship one day. Testing and unstable have
# no number, only a code name.
release=${VERSION_ID:-}
if [ -n "$release" ]; then
  version=$upstream-1~deb${release%%.*}
else
  version=$upstream-1~${VERSION_CODENAME:-unstable}
fi
package=$out/trovix_${version}_$arch.deb

# One date for everything the build writes (the resource compiler's record
# of the icons' times, the files in the package): the commit's when built
# from a checkout, else the release's, so that two checkouts of one commit
# make the same package byte for byte.
if SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null) && [ -n "$SOURCE_DATE_EPOCH" ]; then :; else
  SOURCE_DATE_EPOCH=$(date -u -d "$released 00:00" +%s)
fi
export SOURCE_DATE_EPOCH
# What was built under another date keeps that date: build afresh.
if [ "$(cat "$out/epoch" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
  rm -rf "$build"
  mkdir -p "$out"
  echo "$SOURCE_DATE_EPOCH" >"$out/epoch"
fi

# Debian's hardening flags, all of them; CMake reads no CPPFLAGS, so they go
# with the rest.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
# Given on the command line: CMake reads the environment's flags only when a
# build directory is new.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DTROVIX_TESTS=OFF -DTROVIX_BENCH=OFF -DTROVIX_SANITIZE=OFF -DTROVIX_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" >/dev/null
# Stripped as dh_strip does: no symbols, notes or compiler comments.
for binary in "$stage/usr/bin/trovix" "$stage"/usr/lib/*/trovix/libplaywave.so.*; do
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$binary"
done

doc=$stage/usr/share/doc/trovix
# The licence goes into Debian's copyright file, not beside it.
rm -f "$doc/LICENSE"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: trovix"
  echo
  echo "Files: *"
  echo "Copyright: ${released%%-*} the Trovix authors"
  echo "License: Expat"
  echo
  echo "License: Expat"
  # The licence's text after its title and copyright lines.
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
# RFC 5322 date of the release.
stamp=$(LC_ALL=C date -u -d "$released 00:00" '+%a, %d %b %Y %H:%M:%S +0000')
printf 'trovix (%s) %s; urgency=medium\n\n  * Trovix %s for %s.\n\n -- %s  %s\n' \
  "$version" "${VERSION_CODENAME:-unstable}" "$upstream" "$PRETTY_NAME" "$maintainer" "$stamp" |
  gzip -9n >"$doc/changelog.Debian.gz"
gzip -9n "$stage/usr/share/man/man1/trovix.1"
# Debian compresses documentation of more than a few kilobytes.
gzip -9n "$doc/README.md"

# Modes as Debian has them, whatever the umask: only the program runs.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/trovix"

# It knows the package's directory by its DEBIAN folder.
mkdir -p "$stage/DEBIAN"
printf 'Source: trovix\n\nPackage: trovix\nArchitecture: any\n' >"$out/debian/control"
library=$(cd "$stage" && find usr/lib -name 'libplaywave.so.*')
depends=$(cd "$out" && dpkg-shlibdeps -O -edebian/trovix/usr/bin/trovix -e"debian/trovix/$library" |
  sed -n 's/^shlibs:Depends=//p')

(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<EOF
Package: trovix
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends, qt6-qpa-plugins
Recommends: xdg-utils, fonts-liberation
Section: utils
Priority: optional
Homepage: $(sed -n 's/^TROVIX_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")
Description: file navigator and directory picker
 Trovix shows, in one small window, a list of drives, the chain of parent
 directories with the subdirectories of the current one, and the files
 that match a pattern such as *.txt. A double-click moves to a drive or a
 directory, or opens a file by its type: tables in a read-only view,
 programs by running them, everything else through the desktop's usual
 program.
 .
 Started with --pick, Trovix is a directory picker for scripts: it prints
 the directory chosen with OK.
EOF
rm -f "$out"/trovix_*.deb
# Every file dated SOURCE_DATE_EPOCH: the install keeps the checkout's own
# times, which differ from one clone to the next.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package" >&3
