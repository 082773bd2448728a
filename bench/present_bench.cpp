// Presenting a frame, host by host, as a multiple of one table pass over the same picture
// (each byte looked up in a 256-entry table of 32-bit words, into a buffer that is kept: the
// least any present from palette indices to a 32-bit display can do), measured in the same
// run so that the ratio travels between machines. The counter x_table_pass is that ratio, by
// the process's processor time (the display server's share of an SDL present is its own).
//
// Each case alternates two generated pictures that differ in every pixel, so every present
// has the whole picture to convert; the *_walking cases show 32 frames of the 3D view turning
// on the spot as the walk does with the pointer off centre (about two thirds of the pixels
// change from one to the next); the *_unchanged cases present the same picture again and
// again, which a host hands over to nobody.
//   headless_capture: the picture a capture takes (colours and displayed bytes), through the
//     stand-in's desktop: the palette desktop's window (640 x 400) and exclusive mode's page
//     (640 x 480).
//   web_rgba: the web host's conversion into the canvas's RGBA words (run natively).
//   sdl_window / sdl_full_screen: the SDL host's present into a real window on the display
//     DISPLAY names (skipped without one), a 640 x 400 window and a 640 x 480 picture on a
//     full-screen window (under a 1280 x 1024 Xvfb: factor 2).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/view3d.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "platform/standin/core/core.h"
#include "platform/standin/host/present.h"
#include "platform/standin/host/sdl/sdl.h"
#include "platform/standin/user/user.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Two pictures of palette indices differing in every pixel, and 256 colours.
struct Pictures {
  int width, height;
  std::vector<uint8_t> a, b;
  uint32_t colours[256];
};

const Pictures& pictures(int width, int height) {
  static Pictures small{640, 400, {}, {}, {}}, large{640, 480, {}, {}, {}};
  Pictures& p = height == 400 ? small : large;
  if (p.a.empty()) {
    size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    p.a.resize(n);
    p.b.resize(n);
    uint32_t seed = 12345;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      p.a[i] = static_cast<uint8_t>(seed >> 16);
      p.b[i] = static_cast<uint8_t>(p.a[i] ^ 0x5A);
    }
    for (uint32_t i = 0; i < 256; ++i) p.colours[i] = (i * 0x9E3779B9u) >> 8;
  }
  return p;
}

// The walk's frames: the 3D view from the start turning on the spot, two steps of heading a
// frame (the pointer 64 pixels right of the centre), on the work screen (640 x 400) and on
// the full-screen page (rows 40 to 439 of 640 x 480).
constexpr int walking_frames = 32;
std::vector<std::vector<uint8_t>> walk_screens, walk_pages;

void render_walk() {
  memory_backend_start(memory_layout_windowed());
  init_world();
  build_wall_lists();
  std::vector<unsigned char> wall(128 * 128);
  for (int v = 0; v < 128; ++v)
    for (int u = 0; u < 128; ++u)
      wall[static_cast<size_t>(v * 128 + u)] = static_cast<unsigned char>(u ^ v);
  WallImage.pixels = wall.data();
  WallImage.width = 128;
  WallImage.height = 128;
  Viewer.x = 3072;
  Viewer.y = 3072;
  for (int k = 0; k < walking_frames; ++k) {
    Viewer.heading = static_cast<unsigned char>(64 - 2 * k);
    draw_3d_view();
    const uint8_t* screen = memory_drawing_buffer();
    walk_screens.emplace_back(screen, screen + 640 * 400);
    std::vector<uint8_t> page(640 * 480, 0);
    std::copy(screen, screen + 640 * 400, page.begin() + 640 * 40);
    walk_pages.push_back(std::move(page));
  }
  WallImage.pixels = nullptr;
  memory_backend_stop();
}

// Seconds per table pass over width x height bytes, the best of many short rounds (the least
// disturbed by whatever else the machine runs), measured once, before any window is open.
double table_pass_seconds(int width, int height) {
  static double measured[2] = {0, 0};
  double& best = measured[height == 400 ? 0 : 1];
  if (best > 0) return best;
  const Pictures& p = pictures(width, height);
  static std::vector<uint32_t> out;
  out.resize(p.a.size());
  best = 1e9;
  for (int round = 0; round < 30; ++round) {
    const int n = 20;
    double t0 = process_seconds();
    for (int i = 0; i < n; ++i) {
      const uint8_t* in = (i & 1) ? p.b.data() : p.a.data();
      uint32_t* o = out.data();
      for (size_t k = 0, e = p.a.size(); k < e; ++k) o[k] = p.colours[in[k]];
      benchmark::ClobberMemory();
    }
    best = std::min(best, (process_seconds() - t0) / n);
  }
  return best;
}

template <typename Present>
void run_presents(benchmark::State& state, int width, int height, Present present) {
  double baseline = table_pass_seconds(width, height);
  double t0 = process_seconds();
  int frame = 0;
  for (auto _ : state) {
    present(frame++);
    benchmark::ClobberMemory();
  }
  double per_frame =
      (process_seconds() - t0) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["table_pass_us"] = baseline * 1e6;
  state.counters["x_table_pass"] = per_frame / baseline;
}

// ---- the headless host's captures ---------------------------------------------------------------

LRESULT plain_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// A fresh stand-in on the palette desktop with a shown 640 x 400 window; its client surface.
stand_in::ClientSurface* window_surface() {
  stand_in_testing::reset();
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_procedure;
  wc.lpszClassName = "BenchWindow";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "BenchWindow", "", WS_POPUP, 0, 0, 640, 400, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  return stand_in::client_surface_of(GetDC(w));
}

void headless_capture_window(benchmark::State& state, bool unchanged) {
  stand_in::ClientSurface* s = window_surface();
  const Pictures& p = pictures(640, 400);
  std::vector<uint8_t> spare = p.b;
  s->indices = p.a;
  stand_in::Picture kept;
  run_presents(state, 640, 400, [&](int) {
    if (!unchanged) std::swap(s->indices, spare);
    stand_in::take_picture(&kept);
  });
}

void headless_capture_exclusive(benchmark::State& state, bool unchanged) {
  stand_in_testing::reset();
  const Pictures& p = pictures(640, 480);
  stand_in::Desktop& d = stand_in::desktop();
  d.exclusive = true;
  d.mode_width = 640;
  d.mode_height = 480;
  stand_in::Picture kept;
  run_presents(state, 640, 480, [&](int frame) {
    d.exclusive_page = (frame & 1) && !unchanged ? p.b.data() : p.a.data();
    stand_in::take_picture(&kept);
  });
  d.exclusive_page = nullptr;
  d.exclusive = false;
}

// ---- the web host's conversion ------------------------------------------------------------------

enum class Frames { changed, walking, unchanged };

void shown(const Pictures& p, int frame, Frames frames, stand_in::ShownPicture* out) {
  out->width = p.width;
  out->height = p.height;
  if (frames == Frames::walking)
    out->indices =
        (p.height == 400 ? walk_screens : walk_pages)[static_cast<size_t>(frame % walking_frames)]
            .data();
  else
    out->indices = (frame & 1) && frames == Frames::changed ? p.b.data() : p.a.data();
  std::copy(std::begin(p.colours), std::end(p.colours), out->colours);
}

void web_rgba(benchmark::State& state, int height, Frames frames) {
  const Pictures& p = pictures(640, height);
  stand_in::PictureChanges changes;
  std::vector<uint32_t> rgba;
  stand_in::ShownPicture picture;
  run_presents(state, 640, height, [&](int frame) {
    shown(p, frame, frames, &picture);
    changes.update(picture);
    benchmark::DoNotOptimize(
        stand_in::refresh_pixels(picture, changes, stand_in::WordOrder::rgba, &rgba));
  });
}

// ---- the SDL host -------------------------------------------------------------------------------

struct SdlWindow {
  SDL_Window* window = nullptr;
  stand_in::SdlScreen screen;
  ~SdlWindow() {
    screen.detach();
    if (window) SDL_DestroyWindow(window);
  }
};

void sdl_present(benchmark::State& state, int height, bool full_screen, Frames frames) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display to open a window on");
    return;
  }
  SdlWindow w;
  SDL_Rect bounds{0, 0, 640, 400};
  if (full_screen) SDL_GetDisplayBounds(0, &bounds);
  w.window = SDL_CreateWindow("present_bench", bounds.x, bounds.y, bounds.w, bounds.h,
                              full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!w.window || !w.screen.attach(w.window, false)) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const Pictures& p = pictures(640, height);
  stand_in::ShownPicture picture;
  shown(p, 0, frames, &picture);
  w.screen.show(picture, true);
  SDL_PumpEvents();
  run_presents(state, 640, height, [&](int frame) {
    shown(p, frame, frames, &picture);
    w.screen.show(picture);
  });
  int out_w = 0, out_h = 0;
  w.screen.output_size(&out_w, &out_h);
  state.counters["factor"] = static_cast<double>(w.screen.view().w) / 640;
}

}  // namespace

BENCHMARK_CAPTURE(headless_capture_window, changed, false);
BENCHMARK_CAPTURE(headless_capture_exclusive, changed, false);
BENCHMARK_CAPTURE(web_rgba, window, 400, Frames::changed);
BENCHMARK_CAPTURE(web_rgba, full_screen, 480, Frames::changed);
BENCHMARK_CAPTURE(web_rgba, window_walking, 400, Frames::walking);
BENCHMARK_CAPTURE(web_rgba, full_screen_walking, 480, Frames::walking);
BENCHMARK_CAPTURE(web_rgba, window_unchanged, 400, Frames::unchanged);
BENCHMARK_CAPTURE(sdl_present, window, 400, false, Frames::changed);
BENCHMARK_CAPTURE(sdl_present, full_screen, 480, true, Frames::changed);
BENCHMARK_CAPTURE(sdl_present, window_walking, 400, false, Frames::walking);
BENCHMARK_CAPTURE(sdl_present, full_screen_walking, 480, true, Frames::walking);
BENCHMARK_CAPTURE(sdl_present, window_unchanged, 400, false, Frames::unchanged);
BENCHMARK_CAPTURE(sdl_present, full_screen_unchanged, 480, true, Frames::unchanged);

int main(int argc, char** argv) {
  // The stand-in's own host stays off-screen; the SDL cases open their windows themselves.
  setenv("KORVATH_HOST", "headless", 1);
  render_walk();
  table_pass_seconds(640, 400);
  table_pass_seconds(640, 480);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
