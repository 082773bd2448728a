#!/usr/bin/env bash
# Builds the programs and makes the Debian package build/korvath_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
(cd build && cpack -G DEB >/dev/null)
ls build/korvath_*_amd64.deb
