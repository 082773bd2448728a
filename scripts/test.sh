#!/usr/bin/env bash
# Builds everything and runs all the tests (the end-to-end ones in a virtual X display, the
# web pages in Chromium), then the Windows build's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)")

# The Windows build, its tests under Wine, and its tools and programs against this build's.
echo "== Windows build and its tests under Wine"
KORVATH_LINUX_BIN="$PWD/build/bin" bash scripts/windows.sh --test
# The Windows build script itself: it fails when a file it promises is missing or cut short.
KORVATH_LINUX_BIN="$PWD/build/bin" bash tests/windows/windows_script_test.sh
