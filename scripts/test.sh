#!/usr/bin/env bash
# Builds everything and runs the tests: all of them (the end-to-end ones in a virtual X
# display, the web pages in Chromium, then the Windows build's under Wine), or with --unit
# the quick loop alone.
#   scripts/test.sh          build, then every test of every platform (about 8 minutes)
#   scripts/test.sh --unit   build, then only the tests labelled unit: no display, browser,
#                            Wine or install (`ctest -L unit`; under a minute)
#   scripts/test.sh --help   this text
# Other parts of the suite by their labels (tests/CMakeLists.txt says what each means), from
# the build folder: ctest -L x11, -L web, -L e2e, -L install; the Windows build's in
# build-windows/ (scripts/windows.sh --test).
set -euo pipefail
cd "$(dirname "$0")/.."
unit=0
case "$#:${1:-}" in
  0:) ;;
  1:--unit) unit=1 ;;
  1:--help | 1:-h) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "usage: scripts/test.sh [--unit | --help]" >&2; exit 2 ;;
esac

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
if [ "$unit" = 1 ]; then
  # Without a display to reach: a unit test that wanted one would fail here, not open a
  # window on the desktop.
  (cd build && env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j"$(nproc)" -L '^unit$')
  exit 0
fi
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)")

# The Windows build, its tests under Wine, and its tools and programs against this build's.
echo "== Windows build and its tests under Wine"
KORVATH_LINUX_BIN="$PWD/build/bin" bash scripts/windows.sh --test
# The Windows build script itself: it fails when a file it promises is missing or cut short.
KORVATH_LINUX_BIN="$PWD/build/bin" bash tests/windows/windows_script_test.sh
