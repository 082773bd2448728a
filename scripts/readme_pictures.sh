#!/usr/bin/env bash
# Re-makes the README pictures with the headless host from docs/pictures.script.
# Look at them before you commit them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target maze_windowed wall_image >/dev/null
out=$(mktemp -d)
KORVATH_HOST=headless KORVATH_SCRIPT=docs/pictures.script KORVATH_CAPTURE="$out" \
  build/bin/maze_windowed build/bin/image.mur
for name in title view map; do
  convert "$out/$name.png" "PNG8:docs/$name.png"
done
rm -rf "$out"
