// Frame time of the 3D view at telling viewer states and of the map view at two scales, each
// as a multiple of writing the work screen twice (a memset and a memcpy of 640 x 400 bytes),
// measured in the same run so that the ratio travels between machines. The counter
// x_memset_memcpy is that ratio.
//
// view_bench --search walks every free cell in steps of 256 position units (within the
// collision margin) at every heading, times each 3D frame and prints the slowest states found.
// view_bench --widest-path=N (before the other options) limits the rasterizer to its column
// loop (1), to the SSSE3 blocks (2) or to the AVX2 strips (3), as on machines without the
// wider instructions (4 is the AVX-512 tiles, the widest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "app/map_view.h"
#include "app/rasterizer.h"
#include "app/view3d.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "bench/view_states.h"
#include "zorv/zorv.h"

namespace {

constexpr size_t kScreenBytes = SCREEN_WIDTH * SCREEN_HEIGHT;

std::vector<unsigned char> wall_pixels;

void start_world() {
  static bool started = false;
  if (started) return;
  started = true;
  memory_backend_start(memory_layout_windowed());
  init_world();
  build_wall_lists();
  // A 128 x 128 image, the size of the one the project ships; the content costs nothing.
  wall_pixels.resize(128 * 128);
  for (int v = 0; v < 128; ++v)
    for (int u = 0; u < 128; ++u) wall_pixels[v * 128 + u] = static_cast<unsigned char>(u ^ v);
  WallImage.pixels = wall_pixels.data();
  WallImage.width = 128;
  WallImage.height = 128;
}

// Seconds per memset + memcpy of the work screen, the best of many short rounds (the least
// disturbed by whatever else the machine runs).
double baseline_seconds() {
  static std::vector<unsigned char> a(kScreenBytes), b(kScreenBytes);
  double best = 1e9;
  for (int round = 0; round < 50; ++round) {
    const int n = 50;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      std::memset(a.data(), i & 0xFF, kScreenBytes);
      benchmark::ClobberMemory();
      std::memcpy(b.data(), a.data(), kScreenBytes);
      benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / n);
  }
  return best;
}

template <typename Draw>
void run_frames(benchmark::State& state, Draw draw) {
  double baseline = baseline_seconds();
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  auto t1 = std::chrono::steady_clock::now();
  double per_frame =
      std::chrono::duration<double>(t1 - t0).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["baseline_us"] = baseline * 1e6;
  state.counters["x_memset_memcpy"] = per_frame / baseline;
}

void BM_memset_memcpy(benchmark::State& state) {
  static std::vector<unsigned char> a(kScreenBytes), b(kScreenBytes);
  int i = 0;
  for (auto _ : state) {
    std::memset(a.data(), ++i & 0xFF, kScreenBytes);
    benchmark::ClobberMemory();
    std::memcpy(b.data(), a.data(), kScreenBytes);
    benchmark::ClobberMemory();
  }
}

void view_3d(benchmark::State& state, ViewerPose pose) {
  start_world();
  Viewer.x = pose.x;
  Viewer.y = pose.y;
  Viewer.heading = static_cast<unsigned char>(pose.heading);
  run_frames(state, draw_3d_view);
}

void map_view(benchmark::State& state, int shift) {
  start_world();
  Viewer.x = kStart.x;
  Viewer.y = kStart.y;
  Viewer.heading = static_cast<unsigned char>(kStart.heading);
  Viewer.map_shift = shift;
  run_frames(state, draw_map_view);
}

double frame_seconds(ViewerPose pose, int frames) {
  Viewer.x = pose.x;
  Viewer.y = pose.y;
  Viewer.heading = static_cast<unsigned char>(pose.heading);
  double best = 1e9;
  for (int n = 0; n < frames; ++n) {
    auto t0 = std::chrono::steady_clock::now();
    draw_3d_view();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

int search() {
  start_world();
  std::vector<std::pair<double, ViewerPose>> found;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      if (!cell_is_free(c, r)) continue;
      for (int oy = 256; oy <= 1792; oy += 256)
        for (int ox = 256; ox <= 1792; ox += 256)
          for (int h = 0; h < 256; ++h) {
            ViewerPose pose = {2048 * c + ox, 2048 * r + oy, h};
            found.push_back({frame_seconds(pose, 2), pose});
          }
    }
  // The slowest hundred again, timed more closely.
  std::partial_sort(found.begin(), found.begin() + 100, found.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  found.resize(100);
  for (auto& f : found) f.first = frame_seconds(f.second, 50);
  // Again in the opposite order, keeping the lower: on a shared machine a disturbance that lasts
  // through one state's frames does not make it the slowest.
  for (auto f = found.rbegin(); f != found.rend(); ++f) {
    f->first = std::min(f->first, frame_seconds(f->second, 50));
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  const double floor = baseline_seconds();
  for (int n = 0; n < 10; ++n) {
    std::printf("%d %d %d  %.2f x memset_memcpy\n", found[n].second.x, found[n].second.y,
                found[n].second.heading, found[n].first / floor);
  }
  return 0;
}

}  // namespace

BENCHMARK(BM_memset_memcpy);
BENCHMARK_CAPTURE(view_3d, start, kStart);
BENCHMARK_CAPTURE(view_3d, corridor, kCorridor);
BENCHMARK_CAPTURE(view_3d, face_fills_screen, kFaceFillsScreen);
BENCHMARK_CAPTURE(view_3d, grazing_face, kGrazingFace);
BENCHMARK_CAPTURE(view_3d, slowest_painted, kSlowestPainted);
BENCHMARK_CAPTURE(view_3d, slowest_found, kSlowestFound);
BENCHMARK_CAPTURE(view_3d, slowest_tiled, kSlowestTiled);
BENCHMARK_CAPTURE(map_view, shift_0, 0);
BENCHMARK_CAPTURE(map_view, shift_2, 2);

int main(int argc, char** argv) {
  // Off-screen: the presents only pump the stand-in's messages.
  setenv("KORVATH_HOST", "headless", 1);
  if (argc >= 2 && std::strncmp(argv[1], "--widest-path=", 14) == 0) {
    set_widest_column_path(std::atoi(argv[1] + 14));
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (argc == 2 && std::strcmp(argv[1], "--search") == 0) return search();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
