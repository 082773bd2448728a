#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 into build-windows/bin/ (maze_windowed.exe,
# maze_fullscreen.exe, wallimage.exe, maze_render.exe, image.mur) and packs
# build-windows/korvath-windows.zip.
#   scripts/windows.sh          build and pack
#   scripts/windows.sh --test   also run the Windows tests under Wine; the checks against Linux
#                               need a Linux build's bin/ (KORVATH_LINUX_BIN, default build/bin)
# Wine runs in prefixes of the build's own, made here once (never the user's ~/.wine):
# build-windows/wine-prefix for the tests and the build's own tool run, and
# build-windows/wine-prefix-e2e with a 1024 x 768 virtual desktop for the programs end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows
run_tests=0
[ "${1:-}" = "--test" ] && run_tests=1
jobs="${KORVATH_JOBS:-$(nproc)}"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$build"

make_prefix() {  # PREFIX [virtual desktop]
  [ -f "$1/system.reg" ] && return 0
  echo "== making the Wine prefix $1"
  WINEPREFIX="$1" wineboot -i >/dev/null 2>&1
  if [ "${2:-}" = desktop ]; then
    WINEPREFIX="$1" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
      >/dev/null 2>&1
    WINEPREFIX="$1" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
      /d 1024x768 /f >/dev/null 2>&1
  fi
  WINEPREFIX="$1" wineserver -w
}
make_prefix "$PWD/$build/wine-prefix"
export WINEPREFIX="$PWD/$build/wine-prefix"
# One wineserver for the whole build and test run: each Wine start then costs little, and no
# server started by a test holds that test's output open after it ended.
# (One already running for this prefix answers 2: it is used as it is.)
wineserver -p >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# The session's own processes (services, device drivers) start with the first program and stay
# with the server: start them here, so that they hold nothing of the build's or a test's open.
wineboot >/dev/null 2>&1 </dev/null

linux_bin="${KORVATH_LINUX_BIN:-$PWD/build/bin}"
[ -x "$linux_bin/maze_windowed" ] || linux_bin=""
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKORVATH_LINUX_BIN="$linux_bin"
cmake --build "$build" -j"$jobs"

# Every file promised above, whole: a tool that Wine could not run leaves none, or a part of
# one, and the build alone would not notice.
for f in maze_windowed.exe maze_fullscreen.exe wallimage.exe maze_render.exe image.mur; do
  [ -s "$build/bin/$f" ] || { echo "scripts/windows.sh: the build made no $build/bin/$f" >&2; exit 1; }
done
read -r w1 w0 h1 h0 < <(od -An -tu1 -N4 "$build/bin/image.mur")
[ "$(stat -c %s "$build/bin/image.mur")" = $((772 + (w1 * 256 + w0) * (h1 * 256 + h0))) ] ||
  { echo "scripts/windows.sh: $build/bin/image.mur is not a whole wall image" >&2; exit 1; }

# The package: the two programs, the tools, the wall image and how to run them.
rm -rf "$build/package" "$build/korvath-windows.zip"
mkdir -p "$build/package/korvath"
cp "$build"/bin/{maze_windowed.exe,maze_fullscreen.exe,wallimage.exe,maze_render.exe,image.mur} \
  "$build/package/korvath/"
cp "$build/windows.txt" "$build/package/korvath/README.txt"
(cd "$build/package" && zip -q -r -X ../korvath-windows.zip korvath)
echo "== $build/korvath-windows.zip"

if [ "$run_tests" = 1 ]; then
  make_prefix "$PWD/$build/wine-prefix-e2e" desktop
  (cd "$build" && ctest --output-on-failure -j"$jobs")
fi
