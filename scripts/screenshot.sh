#!/bin/sh
# Draws the README's picture, docs/trovix.png, with `trovix --screenshot` on
# a small made-up tree, so that it shows the same whatever machine draws it.
# Builds Trovix first (scripts/build.sh); run it again after a change of the
# window and commit the picture.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
./scripts/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p -m 700 "$work/run"
mkdir -p "$tree/home/Documents/Letters" "$tree/home/Documents/Invoices 2026" \
  "$tree/home/Documents/Projects" "$tree/home/Documents/Recipes" "$tree/home/Music" \
  "$tree/home/Pictures" "$tree/state"
for f in "Budget 2026.ods" "Meeting notes.txt" "README.txt" "Report Q4.pdf" \
  "Travel plan.md" "résumé.odt" "todo.txt"; do
  printf 'x\n' >"$tree/home/Documents/$f"
done
cat >"$work/host.ini" <<INI
[Drives]
C = $tree
H = $tree/home
AutoMount = 0
[Aliases]
Ostrel = $tree/state/tables
[Windows]
Directory = $tree/state/windows
SystemDirectory = $tree/state/windows/system
[Sound]
Enabled = 0
INI
env -i PATH="$PATH" HOME="$tree/home" LANG=C.UTF-8 XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  "$top/build/bin/trovix" --config "$work/host.ini" --start "$tree/home/Documents" \
  --screenshot "$top/docs/trovix.png"
echo "docs/trovix.png"
