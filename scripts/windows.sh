#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 into build-windows/bin/ (maze_windowed.exe,
# maze_fullscreen.exe, wallimage.exe, maze_render.exe, image.mur) and packs
# build-windows/korvath-windows.zip. The build runs one of its tools under Wine, in a prefix of
# its own (build-windows/wine-prefix), made here once.
#   scripts/windows.sh          build and pack
#   scripts/windows.sh --test   also run the Windows tests under Wine on a virtual X display
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
run_tests=0
[ "${1:-}" = "--test" ] && run_tests=1

export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$build"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$build" -j"${KORVATH_JOBS:-$(nproc)}"

# The package: the two programs, the tools, the wall image and how to run them.
rm -rf "$build/package" "$build/korvath-windows.zip"
mkdir -p "$build/package/korvath"
cp "$build"/bin/{maze_windowed.exe,maze_fullscreen.exe,wallimage.exe,maze_render.exe,image.mur} \
  "$build/package/korvath/"
cp docs/windows.txt "$build/package/korvath/README.txt"
(cd "$build/package" && zip -q -r -X ../korvath-windows.zip korvath)

if [ "$run_tests" = 1 ]; then
  (cd "$build" && ctest --output-on-failure -j"${KORVATH_JOBS:-$(nproc)}")
fi
wineserver -k 2>/dev/null || true
