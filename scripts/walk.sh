#!/usr/bin/env bash
# Builds the windowed walk and starts it on the wall image the build makes.
# Any arguments replace the image (one wall-image file name).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target maze_windowed wall_image
if [ $# -eq 0 ]; then set -- build/bin/image.mur; fi
exec build/bin/maze_windowed "$@"
