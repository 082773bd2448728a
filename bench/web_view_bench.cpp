// The view benchmark in the browser, for the plain WebAssembly build and the one for
// WebAssembly SIMD (bench/web_view_bench.mjs runs both in Chromium): the 3D frame at each
// named state as a multiple of writing the work screen twice (a memset and a memcpy of
// 640 x 400 bytes), both measured in the same page, so that the ratio travels between
// machines. Prints one line a state, "NAME RATIO", then "floor_us MICROSECONDS".
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/view3d.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "bench/view_states.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

constexpr size_t kScreenBytes = SCREEN_WIDTH * SCREEN_HEIGHT;

// Milliseconds per call of `work`, the best of `rounds` rounds of `calls` calls: the browser's
// clock is coarse, so each round lasts well beyond its resolution.
template <typename Work>
double best_ms(Work work, int calls, int rounds) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = emscripten_get_now();
    for (int i = 0; i < calls; ++i) work(i);
    best = std::min(best, (emscripten_get_now() - t0) / calls);
  }
  return best;
}

std::vector<unsigned char> a(kScreenBytes), b(kScreenBytes), wall_pixels(128 * 128);
volatile unsigned char sink;

}  // namespace

int main() {
  memory_backend_start(memory_layout_windowed());
  init_world();
  build_wall_lists();
  // A 128 x 128 image, the size of the one the project ships, as view_bench has it.
  for (int v = 0; v < 128; ++v)
    for (int u = 0; u < 128; ++u) wall_pixels[v * 128 + u] = static_cast<unsigned char>(u ^ v);
  WallImage.pixels = wall_pixels.data();
  WallImage.width = 128;
  WallImage.height = 128;

  const double floor = best_ms(
      [](int i) {
        std::memset(a.data(), i & 0xFF, kScreenBytes);
        std::memcpy(b.data(), a.data(), kScreenBytes);
        sink = b[static_cast<size_t>(i) % kScreenBytes];
      },
      2000, 15);
  for (const NamedPose& state : kNamedPoses) {
    Viewer.x = state.pose.x;
    Viewer.y = state.pose.y;
    Viewer.heading = static_cast<unsigned char>(state.pose.heading);
    const double frame = best_ms([](int) { draw_3d_view(); }, 400, 15);
    std::printf("%s %.2f\n", state.name, frame / floor);
  }
  std::printf("floor_us %.2f\n", floor * 1000);
  return 0;
}
