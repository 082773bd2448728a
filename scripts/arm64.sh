#!/usr/bin/env bash
# Builds korvath for 64-bit ARM Linux into build-arm64/ with Debian's cross compiler and the
# arm64 multiarch packages (.ci/packages), and makes the Debian package
# build-arm64/korvath_<version>_arm64.deb.
#   scripts/arm64.sh [--test]
#     --test   also run the headless and library tests under qemu-aarch64 (the NEON paths
#              against the plain references among them)
set -euo pipefail
cd "$(dirname "$0")/.."
run_tests=0
for argument in "$@"; do
  case "$argument" in
    --test) run_tests=1 ;;
    *) echo "usage: scripts/arm64.sh [--test]" >&2; exit 2 ;;
  esac
done
jobs="${KORVATH_JOBS:-$(nproc)}"
build=build-arm64

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null ||
    { echo "scripts/arm64.sh: $tool is missing (scripts/install_packages.sh installs it)" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DKORVATH_BENCH=OFF
cmake --build "$build" -j"$jobs"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/korvath_*_arm64.deb

if [ "$run_tests" = 1 ]; then
  # What runs without a display and without starting programs from scripts: the tests of the
  # stand-in, the library, the backends, the readers, the views (the view sweep among them)
  # and the walk on the headless host. Every test here runs its programs through qemu.
  (cd "$build" && ctest --output-on-failure -j"$jobs" \
    -E '^[^.]*$|^(SdlHost|SdlScreen|Displays/SdlHost|Rates/SdlHost)')
fi
