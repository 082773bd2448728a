#!/usr/bin/env bash
# Builds the fuzz targets of the image readers and the script reader with clang and runs each
# for a bounded time, starting from the committed seed files; the differential target (the GIF
# reader against the tests' plain decoder) also from the tests' generated streams, merged
# first into the few that add coverage. Fails when a target finds a crash, a leak, a hang or a
# difference.
#   FUZZ_SECONDS   time per target (default: 110 s the differential target, which takes the
#                  GIF reader through the sanitizers as well, 50 s the GIF reader alone, 50 s
#                  the script reader, 10 s the raw reader, whose few edges it covers in one)
#   FUZZ_BUILD     build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${FUZZ_BUILD:-build-fuzz}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVATH_FUZZ=ON -DKORVATH_TESTS=OFF -DKORVATH_BENCH=OFF
cmake --build "$build" --target fuzz_gif_reader fuzz_raw_reader fuzz_gif_differential \
  fuzz_script_reader make_gif_seeds -j"$(nproc)"

generated="$build/seeds/generated"
rm -rf "$generated"
mkdir -p "$generated"
"$build/bin/make_gif_seeds" "$generated"

run_target() {
  local target="$1" seconds="${FUZZ_SECONDS:-$2}"
  shift 2
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  if [ "${1:-}" = --merge ]; then
    # Of the seeds given after --merge, only those that add coverage join the corpus.
    shift
    KORVATH_HOST=headless "$build/bin/$target" -merge=1 "$corpus" "$@" >"$build/$target.merge.log" 2>&1
    set --
  fi
  echo "== $target for ${seconds}s"
  local log="$build/$target.log"
  # The fuzzer's progress lines go to a log; its end (or the crash) is shown.
  if ! KORVATH_HOST=headless "$build/bin/$target" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$artifacts" -print_final_stats=1 \
    "$corpus" "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target failed"
    return 1
  fi
  tail -n 12 "$log"
}

run_target fuzz_gif_differential 110 --merge fuzz/seeds/gif "$generated"
run_target fuzz_gif_reader 50 fuzz/seeds/gif
# Scripts of a kilobyte reach every bound of the reader (20 bad lines, a word cut short, the
# kept first line); longer ones only slow each run down.
run_target fuzz_script_reader 50 -max_len=1024 fuzz/seeds/script
run_target fuzz_raw_reader 10 fuzz/seeds/raw
