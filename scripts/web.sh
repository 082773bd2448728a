#!/usr/bin/env bash
# Builds the walk for the browser into build-web/ and serves that folder on this machine only.
#   scripts/web.sh            build, then serve on http://127.0.0.1:${PORT:-8000}/
#   scripts/web.sh --build    build only
# KORVATH_NATIVE_BUILD names the native build tree that makes image.mur (default build/).
# build-web/ is a static folder any web server can host. The WebAssembly builds' own trees are
# build-emscripten/ and, for browsers with WebAssembly SIMD, build-emscripten-simd/; the
# bundled wall image is made by the native build's make_wall_image.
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

# The programs for browsers with WebAssembly SIMD first, in a tree of their own; the plain
# build puts them into the site beside its own, and the page picks one.
emcmake cmake -S . -B build-emscripten-simd -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVATH_TESTS=OFF -DKORVATH_BENCH=ON -DKORVATH_WASM_SIMD=ON \
  -DKORVATH_SITE_DIR="$root/build-emscripten-simd/site" >/dev/null
cmake --build build-emscripten-simd -j"${JOBS:-$(nproc)}" --target maze_windowed maze_fullscreen
emcmake cmake -S . -B build-emscripten -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVATH_TESTS=OFF -DKORVATH_BENCH=ON -DKORVATH_SIMD_BIN="$root/build-emscripten-simd/bin" \
  -DKORVATH_SITE_DIR="$root/build-web" -DKORVATH_WALL_IMAGE="$native/bin/image.mur" >/dev/null
cmake --build build-emscripten -j"${JOBS:-$(nproc)}"
# Both .wasm files are loaded by the plain build's .js, which must be the SIMD build's too.
for program in maze_windowed maze_fullscreen; do
  cmp -s build-emscripten/bin/$program.js build-emscripten-simd/bin/$program.js || {
    echo "scripts/web.sh: the SIMD build's $program.js differs from the plain one's" >&2
    exit 1
  }
done

if [[ ${1:-} == --build ]]; then exit 0; fi
port=${PORT:-8000}
echo "korvath in the browser: http://127.0.0.1:$port/ (full screen: http://127.0.0.1:$port/fullscreen.html)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
