// video_bench: what a picture costs the walk while it is recorded, as the GIF (KORVATH_GIF)
// and as the video (KORVATH_VIDEO) in the encoders' fast way, which recording while walking
// takes, and their thorough one (walk_gif's, unpaced). The pictures are 240 frames of the 3D
// view on the bundled wall image, walking forwards and turning; each case encodes them all
// and completes its file. The figure is the time on the walk's own thread per picture
// (ms_per_picture); the encoders' threads work beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/view3d.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "platform/standin/output/gif/gif.h"
#include "platform/standin/output/video/video.h"
#include "platform/standin/output/video/video_encoders.h"

namespace {

constexpr int pictures = 240;
std::vector<std::vector<uint8_t>> walk;
uint32_t palette[256];

void render_walk() {
  std::error_code ec;
  std::string image =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "image.mur";
  memory_backend_start(memory_layout_windowed());
  init_world();
  build_wall_lists();
  load_raw_wall_image(image.c_str());
  if (!WallImage.pixels) {
    std::fprintf(stderr, "video_bench: cannot read %s\n", image.c_str());
    std::exit(1);
  }
  for (int i = 0; i < 256; ++i)
    palette[i] = static_cast<uint32_t>(WallImage.palette[3 * i]) << 16 |
                 static_cast<uint32_t>(WallImage.palette[3 * i + 1]) << 8 |
                 WallImage.palette[3 * i + 2];
  Viewer.x = 3072;
  Viewer.y = 3072;
  for (int k = 0; k < pictures; ++k) {
    Viewer.heading = static_cast<unsigned char>(64 - k);
    Viewer.x += k % 40 < 20 ? 6 : -6;
    draw_3d_view();
    const uint8_t* screen = memory_drawing_buffer();
    walk.emplace_back(screen, screen + 640 * 400);
  }
  memory_backend_stop();
}

std::string scratch(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("korvath-bench-") + name)).string();
}

template <typename Animation>
void run(benchmark::State& state, Animation& make) {
  for (auto _ : state) {
    auto animation = make();
    for (int n = 1; n <= pictures; ++n)
      if (!animation->add_indexed(n, 640, 400, walk[static_cast<size_t>(n - 1)].data(), palette))
        state.SkipWithError(animation->error().c_str());
    if (!animation->finish()) state.SkipWithError(animation->error().c_str());
  }
  state.counters["ms_per_picture"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pictures / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void gif(benchmark::State& state) {
  std::string path = scratch("walk.gif");
  auto make = [&] {
    std::string error;
    return std::make_unique<stand_in::GifAnimation>(stand_in::make_file_gif_sink(path, &error), 60,
                                                    1, "bench");
  };
  run(state, make);
  unlink(path.c_str());
}

void video(benchmark::State& state, stand_in::VideoFormat format, bool paced) {
  std::string path = scratch(format == stand_in::VideoFormat::mp4 ? "walk.mp4" : "walk.webm");
  auto make = [&] {
    return std::make_unique<stand_in::VideoAnimation>(
        stand_in::make_video_sink(path, format, paced), 60, 1, "bench");
  };
  run(state, make);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  unlink(path.c_str());
}

BENCHMARK(gif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(video, mp4_while_walking, stand_in::VideoFormat::mp4, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(video, webm_while_walking, stand_in::VideoFormat::webm, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(video, mp4_unpaced, stand_in::VideoFormat::mp4, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(video, webm_unpaced, stand_in::VideoFormat::webm, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  render_walk();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
