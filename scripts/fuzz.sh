#!/usr/bin/env bash
# Builds the image readers' fuzz targets with clang and runs each for a bounded time, starting
# from the committed seed files. Fails when a target finds a crash, a leak or a hang.
#   FUZZ_SECONDS   time per target (default 110)
#   FUZZ_BUILD     build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-110}"
build="${FUZZ_BUILD:-build-fuzz}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVATH_FUZZ=ON -DKORVATH_TESTS=OFF -DKORVATH_BENCH=OFF
cmake --build "$build" --target fuzz_gif_reader fuzz_raw_reader -j"$(nproc)"

run_target() {
  local target="$1" seeds="$2"
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target for ${seconds}s"
  local log="$build/$target.log"
  # The fuzzer's progress lines go to a log; its end (or the crash) is shown.
  if ! KORVATH_HOST=headless "$build/bin/$target" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$artifacts" -print_final_stats=1 \
    "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target failed"
    return 1
  fi
  tail -n 12 "$log"
}

run_target fuzz_gif_reader fuzz/seeds/gif
run_target fuzz_raw_reader fuzz/seeds/raw
