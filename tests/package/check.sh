#!/bin/sh
# Checks a Debian package that scripts/package.sh built: its fields and
# dependencies, the files it holds with their modes, the sound library's
# SONAME, the program run from the unpacked files, and lintian, whose
# warnings must each be one that the README explains.
# Usage: tests/package/check.sh [PACKAGE.deb]  (default: build it now)
set -eu
cd "$(dirname "$0")/../.."
deb=${1:-$(./scripts/package.sh | tail -n 1)}
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trovix ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
upstream=$(sed -n 's/^project(trovix VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
. /etc/os-release
if [ -n "${VERSION_ID:-}" ]; then release=deb${VERSION_ID%%.*}; else release=${VERSION_CODENAME:-unstable}; fi
[ "$(field Version)" = "$upstream-1~$release" ] || fail "Version $(field Version) does not name this release"
depends=$(field Depends)
# What dpkg-shlibdeps finds in the program and the library, and the plugins
# Qt loads at run time, which it cannot see.
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libstdc++6 \
  libcanberra0 libasound2 qt6-qpa-plugins; do
  echo "$names" | grep -qxF "$needed" || fail "Depends lacks $needed: $depends"
done
echo "$depends" | grep -q '(>= ' || fail "Depends has no versions, so not from dpkg-shlibdeps: $depends"

# Mode, owner and path of every file that matters.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/contents"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
while read -r mode path; do
  grep -qxF -e "$mode root/root ./$path" "$work/contents" || fail "no $mode ./$path"
done <<EOF
-rwxr-xr-x usr/bin/trovix
-rw-r--r-- usr/lib/$multiarch/trovix/libplaywave.so.1
-rw-r--r-- usr/share/applications/trovix.desktop
-rw-r--r-- usr/share/applications/trovix-table.desktop
-rw-r--r-- usr/share/metainfo/org.trovix.trovix.metainfo.xml
-rw-r--r-- usr/share/man/man1/trovix.1.gz
-rw-r--r-- usr/share/doc/trovix/copyright
-rw-r--r-- usr/share/doc/trovix/changelog.Debian.gz
-rw-r--r-- usr/share/doc/trovix/README.md.gz
-rw-r--r-- usr/share/icons/hicolor/scalable/apps/trovix.svg
-rw-r--r-- usr/share/icons/hicolor/16x16/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/22x22/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/24x24/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/32x32/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/48x48/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/64x64/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/128x128/apps/trovix.png
-rw-r--r-- usr/share/icons/hicolor/256x256/apps/trovix.png
EOF
grep -v '^d' "$work/contents" | grep -v ' root/root ' && fail "files not owned by root"
# Nothing from the build or the tests, no unversioned link to the library.
grep -E 'test|gtest|\.a$|\.h$|libplaywave\.so$|/LICENSE$' "$work/contents" && fail "stray files"

dpkg-deb -x "$deb" "$work/root"
lib=$work/root/usr/lib/$multiarch/trovix/libplaywave.so.1
readelf -d "$lib" | grep -q 'Library soname: \[libplaywave.so.1\]' || fail "SONAME of the library"
readelf -d "$lib" | grep -q 'Shared library: \[libc.so.6\]' || fail "the library is not linked to libc"
readelf -d "$work/root/usr/bin/trovix" | grep -Eq 'RPATH|RUNPATH' && fail "the program has a run path"
readelf -S "$work/root/usr/bin/trovix" | grep -q '\.symtab' && fail "the program is not stripped"
# Built with Debian's hardening: position independent, GOT read-only at once.
for binary in "$work/root/usr/bin/trovix" "$lib"; do
  readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$binary is not position independent"
  readelf -d "$binary" | grep -Eq 'FLAGS.*\bNOW\b|BIND_NOW' || fail "$binary lacks bindnow"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$binary lacks relro"
done

# The unpacked program runs and loads its own library from beside it.
"$work/root/usr/bin/trovix" --version | head -n 1 | grep -qx "trovix $upstream" || fail "--version"
"$work/root/usr/bin/trovix" --help | tail -n 1 | grep -q '/usr/share/doc/trovix' ||
  fail "--help does not name the installed README"
mkdir -p "$work/home"
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u TROVIX_CONFIG \
  HOME="$work/home" TROVIX_SHOW_LIBRARIES=1 "$work/root/usr/bin/trovix" --screenshot "$work/shot.png" 2>"$work/err"; then
  fail "the unpacked program cannot draw its window: $(cat "$work/err")"
fi
grep -qxF "trovix: loaded $lib" "$work/err" || fail "it did not load its own library: $(cat "$work/err")"
# The metadata as a software centre reads it from the installed tree: it
# finds the desktop entry and the icon it names.
appstreamcli validate-tree --no-net --pedantic "$work/root" >"$work/appstream" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/appstream")"
grep -q '^ *[EWIP]: ' "$work/appstream" && fail "appstreamcli validate-tree: $(cat "$work/appstream")"
for entry in trovix trovix-table; do
  desktop-file-validate "$work/root/usr/share/applications/$entry.desktop" ||
    fail "desktop-file-validate $entry.desktop"
done
zcat "$work/root/usr/share/man/man1/trovix.1.gz" | grep -q '^\.TH TROVIX 1 "20' || fail "manual page date"

# The package is built as scripts/run.sh builds, without the tests: that
# build must not even look for a test package, or the run set would not do.
cache=build-package/build/CMakeCache.txt
if [ -z "${1:-}" ] && grep -Eq '^(GTest|Qt6Test|benchmark)_DIR:' "$cache"; then
  fail "a build without tests looks for test packages: $(grep -E '^(GTest|Qt6Test|benchmark)_DIR:' "$cache")"
fi

# lintian: no errors; each warning one that the README lists with its reason.
lintian --fail-on none --suppress-tags-from-file /dev/null "$deb" >"$work/lintian" 2>/dev/null ||
  fail "lintian did not run"
cat "$work/lintian"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
for tag in $(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u); do
  grep -q "^| \`$tag\` |" docs/development.md || fail "lintian warning $tag is not explained in docs/development.md"
done

# The same commit makes the same package from any checkout: a clone in
# another directory, built afresh, gives the same bytes. Only a tree without
# uncommitted changes is what its commit says.
if [ -z "${1:-}" ]; then
  if [ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    git clone -q . "$work/clone"
    again=$("$work/clone/scripts/package.sh" | tail -n 1)
    cmp -s "$deb" "$again" || fail "a clone of the same commit builds another package: $(
      cd "$work" && mkdir -p x y && dpkg-deb -R "$deb" x && dpkg-deb -R "$again" y &&
        diff -rq x y | head -n 5)"
  else
    echo "not compared with a clone's package: the tree has uncommitted changes"
  fi
fi

if [ "$failed" -ne 0 ]; then
  echo "$failed checks of $deb failed"
  exit 1
fi
echo "package $deb: every check passed"
