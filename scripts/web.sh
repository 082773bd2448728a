#!/usr/bin/env bash
# Builds the walk for the browser into build-web/ and serves that folder on this machine only.
#   scripts/web.sh            build, then serve on http://127.0.0.1:${PORT:-8000}/
#   scripts/web.sh --build    build only
# KORVATH_NATIVE_BUILD names the native build tree that makes image.mur (default build/).
# build-web/ is a static folder any web server can host. The WebAssembly build's own tree is
# build-emscripten/; the bundled wall image is made by the native build's make_wall_image.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Debian's emscripten runs its optimiser under Node and needs Debian's acorn module.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

native=${KORVATH_NATIVE_BUILD:-build}
case $native in /*) ;; *) native=$root/$native ;; esac
if [[ ! -f $native/CMakeCache.txt ]]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" --target wall_image >/dev/null

emcmake cmake -S . -B build-emscripten -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVATH_TESTS=OFF -DKORVATH_BENCH=OFF \
  -DKORVATH_SITE_DIR="$root/build-web" -DKORVATH_WALL_IMAGE="$native/bin/image.mur" >/dev/null
cmake --build build-emscripten -j"${JOBS:-$(nproc)}"

if [[ ${1:-} == --build ]]; then exit 0; fi
port=${PORT:-8000}
echo "korvath in the browser: http://127.0.0.1:$port/ (full screen: http://127.0.0.1:$port/fullscreen.html)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
