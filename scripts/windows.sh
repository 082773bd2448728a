#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64, 64-bit into build-windows/ and 32-bit into
# build-windows-32/, and packs each build as a zip and an installer (wixl):
#   bin/maze_windowed.exe, bin/maze_fullscreen.exe, bin/wallimage.exe, bin/maze_render.exe,
#   bin/image.mur; build-windows/korvath-windows.zip and build-windows/korvath-VERSION.msi,
#   build-windows-32/korvath-windows-32.zip and build-windows-32/korvath-VERSION-32.msi
#   (promised_files below lists them).
#   scripts/windows.sh [--test] [64|32]
#     --test   also run the Windows tests under Wine, one build after the other; the checks
#              against Linux need a Linux build's bin/ (KORVATH_LINUX_BIN, default build/bin)
#     64, 32   only that build (default both)
# Wine runs in prefixes of each build's own, made here once (never the user's ~/.wine; the
# 32-bit build's are 32-bit Windows): BUILD/wine-prefix for the tests and the build's own tool
# runs, BUILD/wine-prefix-e2e with a 1024 x 768 virtual desktop for the programs end to end and
# the installer, and BUILD/wine-prefix-bare without one (the programs' windows on X).
set -euo pipefail
cd "$(dirname "$0")/.."
run_tests=0
bits_wanted=(64 32)
for argument in "$@"; do
  case "$argument" in
    --test) run_tests=1 ;;
    64 | 32) bits_wanted=("$argument") ;;
    *) echo "usage: scripts/windows.sh [--test] [64|32]" >&2; exit 2 ;;
  esac
done
jobs="${KORVATH_JOBS:-$(nproc)}"

export WINEDEBUG=-all
# No Mono or Gecko to ask for; no menu entries of the host's desktop for the installer's
# shortcuts (the entries are separated by ';', the DLLs of one entry by ',').
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# What each build promises (relative to the build's folder, once it is configured): its
# programs, the wall image, the zip and the installer.
programs=(maze_windowed.exe maze_fullscreen.exe wallimage.exe maze_render.exe)
promised_files() {  # BUILD
  local f
  for f in "${programs[@]}" image.mur; do echo "bin/$f"; done
  cached "$1" KORVATH_ZIP_NAME
  cached "$1" KORVATH_MSI_NAME
}
# Fails, naming the file, when one of the promised files that start with PREFIX is missing or
# empty.
check_promised() {  # BUILD [PREFIX]
  local f
  for f in $(promised_files "$1"); do
    case "$f" in "${2:-}"*) ;; *) continue ;; esac
    [ -s "$1/$f" ] || { echo "scripts/windows.sh: the build made no $1/$f" >&2; exit 1; }
  done
}
build_folder() { [ "$1" = 64 ] && echo build-windows || echo build-windows-32; }
# A value of the build's CMake cache (cmake/WindowsPackages.cmake names the packages).
cached() {  # BUILD NAME
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

make_prefix() {  # PREFIX BITS [desktop]
  [ -f "$1/system.reg" ] && return 0
  echo "== making the Wine prefix $1"
  local arch=win64
  [ "$2" = 32 ] && arch=win32
  WINEARCH=$arch WINEPREFIX="$1" wineboot -i >/dev/null 2>&1
  if [ "${3:-}" = desktop ]; then
    WINEPREFIX="$1" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
      >/dev/null 2>&1
    WINEPREFIX="$1" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
      /d 1024x768 /f >/dev/null 2>&1
  fi
  WINEPREFIX="$1" wineserver -w
}

# The installer of one build, from its package folder.
make_msi() {  # BUILD
  local v=() name
  for name in PRODUCT UPGRADE_CODE SHORTCUTS_GUID COMPATIBILITY_GUID COMPATIBILITY_ROOT \
    PROGRAM_FILES WIN64 BITS MENU_FOLDER WINDOWED_SHORTCUT FULLSCREEN_SHORTCUT; do
    v+=(-D "$name=$(cached "$1" "KORVATH_MSI_$name")")
  done
  # What "Apps and features" shows: the installed files' size in KiB.
  local size
  size=$(du -s -k --apparent-size "$1/package/korvath" | cut -f1)
  v+=(-D "Version=$(cached "$1" CMAKE_PROJECT_VERSION)" -D Files=korvath -D Icon=korvath.ico)
  v+=(-D "Size=$size")
  v+=(-a "$(cached "$1" KORVATH_MSI_ARCH)" -o "../$(cached "$1" KORVATH_MSI_NAME)")
  # wixl takes the files' names relative to where it runs.
  cp platform/win32/korvath.wxs "$1/korvath.ico" "$1/package/"
  (cd "$1/package" && wixl "${v[@]}" korvath.wxs)
  echo "== $1/$(cached "$1" KORVATH_MSI_NAME)"
}

build_one() {  # BITS
  local bits=$1 build toolchain
  build=$(build_folder "$bits")
  toolchain=cmake/mingw-w64-x86_64.cmake
  [ "$bits" = 32 ] && toolchain=cmake/mingw-w64-i686.cmake
  mkdir -p "$build"
  make_prefix "$PWD/$build/wine-prefix" "$bits"
  export WINEPREFIX="$PWD/$build/wine-prefix"
  # One wineserver for the whole build and test run: each Wine start then costs little, and no
  # server started by a test holds that test's output open after it ended.
  # (One already running for this prefix answers 2: it is used as it is.)
  wineserver -p >/dev/null 2>&1 || true
  # The session's own processes (services, device drivers) start with the first program and
  # stay with the server: start them here, so that they hold nothing of the build's or a
  # test's open.
  wineboot >/dev/null 2>&1 </dev/null

  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVATH_LINUX_BIN="$linux_bin"
  # The wall image first, whole: a tool that Wine could not run leaves none, or a part of
  # one, and the build alone would not notice (the icon is drawn from it).
  cmake --build "$build" -j"$jobs" --target wall_image
  check_promised "$build" bin/image.mur
  local w1 w0 h1 h0
  read -r w1 w0 h1 h0 < <(od -An -tu1 -N4 "$build/bin/image.mur")
  [ "$(stat -c %s "$build/bin/image.mur")" = $((772 + (w1 * 256 + w0) * (h1 * 256 + h0))) ] ||
    { echo "scripts/windows.sh: $build/bin/image.mur is not a whole wall image" >&2; exit 1; }
  cmake --build "$build" -j"$jobs"
  check_promised "$build" bin/

  # The packages: the two programs, the tools, the wall image and how to run them.
  local zip f
  zip=$(cached "$build" KORVATH_ZIP_NAME)
  rm -rf "$build/package" "$build/$zip" "$build/$(cached "$build" KORVATH_MSI_NAME)"
  mkdir -p "$build/package/korvath"
  for f in "${programs[@]}" image.mur; do cp "$build/bin/$f" "$build/package/korvath/"; done
  # Windows line ends, for every Notepad.
  sed 's/$/\r/' "$build/windows.txt" >"$build/package/korvath/README.txt"
  sed 's/$/\r/' LICENSE >"$build/package/korvath/LICENSE.txt"
  (cd "$build/package" && zip -q -r -X "../$zip" korvath)
  unzip -p "$build/$zip" korvath/LICENSE.txt | grep -q '^MIT License' ||
    { echo "scripts/windows.sh: $build/$zip holds no LICENSE.txt" >&2; exit 1; }
  echo "== $build/$zip"
  make_msi "$build"
  check_promised "$build"

  wineserver -k >/dev/null 2>&1 || true
}

test_one() {  # BITS
  local build
  build=$(build_folder "$1")
  export WINEPREFIX="$PWD/$build/wine-prefix"
  wineserver -p >/dev/null 2>&1 || true
  wineboot >/dev/null 2>&1 </dev/null
  make_prefix "$PWD/$build/wine-prefix-e2e" "$1" desktop
  make_prefix "$PWD/$build/wine-prefix-bare" "$1"
  (cd "$build" && ctest --output-on-failure -j"$jobs")
  wineserver -k >/dev/null 2>&1 || true
}

linux_bin="${KORVATH_LINUX_BIN:-$PWD/build/bin}"
[ -x "$linux_bin/maze_windowed" ] || linux_bin=""
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Every build before the tests: the 64-bit build's installer test installs the 32-bit product
# beside its own.
for bits in "${bits_wanted[@]}"; do build_one "$bits"; done
if [ "$run_tests" = 1 ]; then
  for bits in "${bits_wanted[@]}"; do test_one "$bits"; done
fi
