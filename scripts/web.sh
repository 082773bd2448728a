#!/usr/bin/env bash
# Builds the walk for the browser into build-web/ and serves that folder on this machine only.
#   scripts/web.sh            build, then serve on http://127.0.0.1:${PORT:-8000}/
#   scripts/web.sh --build    build only
#   scripts/web.sh --help     says this
# KORVATH_NATIVE_BUILD names the native build tree that makes image.mur and the icons (default
# build/). build-web/ is a static folder any web server can host; beside each file lie its .gz
# and .br, which the server here (scripts/web_server.py) sends to browsers that take them.
# The WebAssembly builds' own trees are build-emscripten/ and, for browsers with WebAssembly
# SIMD, build-emscripten-simd/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  cat <<'TEXT'
Usage: scripts/web.sh [--build | --help]

Builds korvath for the browser (WebAssembly, with Debian's emscripten) into build-web/, a
static folder any web server can host, then serves it on http://127.0.0.1:PORT/ (this machine
only; PORT=8000 unless set), sending each file compressed (Brotli or gzip, made at build
time) to browsers that take it. index.html is the walk in a window, fullscreen.html the
full-screen program.

  --build   build only, serve nothing
  --help    this text

Environment: PORT (the port to serve on), KORVATH_NATIVE_BUILD (the native build tree that
makes the wall image and the icons, default build/), JOBS (parallel build jobs).
TEXT
}

serve=1
case ${1:-} in
  "") ;;
  --build) serve=0 ;;
  -h | --help) usage; exit 0 ;;
  *) echo "scripts/web.sh: unknown option $1 (see scripts/web.sh --help)" >&2; exit 2 ;;
esac
port=${PORT:-8000}
if [[ $serve == 1 ]]; then
  # Said before the build, not after it.
  if ! [[ $port =~ ^[0-9]+$ ]] || ((port > 65535)); then
    echo "scripts/web.sh: PORT=$port is not a port number" >&2
    exit 2
  fi
  if ! python3 -c 'import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null; then
    echo "korvath: port $port on 127.0.0.1 is in use; choose another, e.g. PORT=$((port + 1)) scripts/web.sh" >&2
    exit 1
  fi
fi
# Debian's emscripten runs its optimiser under Node and needs Debian's acorn module.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

native=${KORVATH_NATIVE_BUILD:-build}
case $native in /*) ;; *) native=$root/$native ;; esac
if [[ ! -f $native/CMakeCache.txt ]]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" --target wall_image make_icon >/dev/null
# The installed app's icons, drawn from the walk's own view.
icons=$native/web-icons
if [[ ! -f $icons/512x512/apps/korvath.png || $native/bin/make_icon -nt $icons/512x512/apps/korvath.png ||
      $native/bin/image.mur -nt $icons/512x512/apps/korvath.png ]]; then
  "$native/bin/make_icon" "$native/bin/image.mur" "$icons" 192 512
fi

# The programs for browsers with WebAssembly SIMD first, in a tree of their own; the plain
# build puts them into the site beside its own, and the page picks one.
emcmake cmake -S . -B build-emscripten-simd -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVATH_TESTS=OFF -DKORVATH_BENCH=ON -DKORVATH_WASM_SIMD=ON \
  -DKORVATH_SITE_DIR="$root/build-emscripten-simd/site" >/dev/null
cmake --build build-emscripten-simd -j"${JOBS:-$(nproc)}" --target maze_windowed maze_fullscreen
emcmake cmake -S . -B build-emscripten -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVATH_TESTS=OFF -DKORVATH_BENCH=ON -DKORVATH_SIMD_BIN="$root/build-emscripten-simd/bin" \
  -DKORVATH_SITE_DIR="$root/build-web" -DKORVATH_WALL_IMAGE="$native/bin/image.mur" \
  -DKORVATH_WEB_ICONS="$icons" >/dev/null
cmake --build build-emscripten -j"${JOBS:-$(nproc)}"
# Both .wasm files are loaded by the plain build's .js, which must be the SIMD build's too.
for program in maze_windowed maze_fullscreen; do
  cmp -s build-emscripten/bin/$program.js build-emscripten-simd/bin/$program.js || {
    echo "scripts/web.sh: the SIMD build's $program.js differs from the plain one's" >&2
    exit 1
  }
done

if [[ $serve == 0 ]]; then exit 0; fi
exec python3 scripts/web_server.py --port "$port" --directory build-web
