// Decode time of the GIF reader on 2048 x 2048 pictures, one noisy (256 colours at random, short
// strings and frequent clear codes) and one flat (one colour, strings of thousands of pixels),
// beside giflib's DGifSlurp on the same files in the same run. giflib also writes the files, so
// the bytes come from an encoder that is not ours.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

// Width and height alike: a picture is 2048 x 2048 = 4194304 pixels, one byte each.
constexpr int SIDE = 2048;

// An empty bytes marks a picture that has not been built yet; path is what both benchmarks open.
struct Picture {
  std::string path;
  std::vector<unsigned char> bytes;
};

// giflib's write callback: UserData is the vector handed to EGifOpen, and returning the full
// length reports the write as complete, where a smaller count would be an error.
int append_bytes(GifFileType* file, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(file->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Needs SIDE * SIDE indices in row order; a failure ends the process, so the caller gets a
// complete file.
std::vector<unsigned char> encode_with_giflib(const std::vector<unsigned char>& pixels) {
  std::vector<unsigned char> bytes;
  int error = 0;
  GifFileType* file = EGifOpen(&bytes, append_bytes, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    // The third component wraps at 256: entry 100 becomes 100, 155, 188 (700 - 512). Only indices
    // are compared later, never these colours.
    map->Colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                      static_cast<GifByteType>(i * 7)};
  }
  bool ok = file != nullptr && map != nullptr &&
            EGifPutScreenDesc(file, SIDE, SIDE, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(file, 0, 0, SIDE, SIDE, false, nullptr) == GIF_OK;
  // A failed step clears ok, which ends the loop early but still lets the close and the free below
  // run.
  for (int y = 0; ok && y < SIDE; ++y) {
    ok = EGifPutLine(file, const_cast<GifPixelType*>(&pixels[static_cast<size_t>(y) * SIDE]),
                     SIDE) == GIF_OK;
  }
  // Closing writes the GIF trailer through append_bytes, so bytes is complete only after this
  // call.
  if (file != nullptr) EGifCloseFile(file, &error);
  GifFreeMapObject(map);
  if (!ok) {
    std::fprintf(stderr, "giflib could not encode the picture\n");
    std::exit(1);
  }
  return bytes;
}

// A failure gives an empty vector, which can't equal a full picture and so counts as a mismatch in
// the caller.
std::vector<unsigned char> decode_with_giflib(const char* path) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path, &error);
  std::vector<unsigned char> pixels;
  if (file != nullptr && DGifSlurp(file) == GIF_OK && file->ImageCount > 0) {
    const SavedImage& image = file->SavedImages[0];
    // The raster belongs to the giflib handle, so it is copied out before the close frees it.
    pixels.assign(image.RasterBits,
                  image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  }
  if (file != nullptr) DGifCloseFile(file, &error);
  return pixels;
}

// Written once, checked once: both decoders must give back the picture.
const Picture& picture(bool noisy) {
  static Picture pictures[2];
  Picture& p = pictures[noisy ? 1 : 0];
  // Later calls return here, so the encoding, writing and checking happen once for each kind.
  if (!p.bytes.empty()) return p;
  std::vector<unsigned char> pixels(static_cast<size_t>(SIDE) * SIDE, 93);
  if (noisy) {
    // A xorshift generator: the fixed seed gives the same noise in each run, and it must not be
    // zero, which would stay zero.
    uint32_t s = 0x2545F491u;
    for (auto& v : pixels) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      v = static_cast<unsigned char>(s >> 24);
    }
  }
  p.bytes = encode_with_giflib(pixels);
  p.path = std::string("/tmp/korvath-bench-") + (noisy ? "noisy" : "flat") + "-" +
           std::to_string(getpid()) + ".gif";
  std::FILE* f = std::fopen(p.path.c_str(), "wb");
  if (f == nullptr || std::fwrite(p.bytes.data(), 1, p.bytes.size(), f) != p.bytes.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", p.path.c_str());
    std::exit(1);
  }
  unsigned char palette[768] = {};
  int width = 0;
  int height = 0;
  unsigned char* ours = load_gif(p.path.c_str(), palette, &width, &height, 0);
  // The order matters: the pointer and both sizes are tested before memcmp reads SIDE * SIDE
  // bytes.
  const bool same = ours != nullptr && width == SIDE && height == SIDE &&
                    std::memcmp(ours, pixels.data(), pixels.size()) == 0 &&
                    decode_with_giflib(p.path.c_str()) == pixels;
  heap_release(&ours);
  if (!same) {
    std::fprintf(stderr, "the decoders disagree on the %s picture\n", noisy ? "noisy" : "flat");
    std::exit(1);
  }
  return p;
}

void set_counters(benchmark::State& state, const Picture& p) {
  // Throughput counts decoded pixels rather than file bytes, so the flat and noisy rates share one
  // scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE);
  state.counters["file_bytes"] = static_cast<double>(p.bytes.size());
}

void BM_load_gif(benchmark::State& state) {
  // Fetched before the loop, which keeps building the picture out of the timing.
  const Picture& p = picture(state.range(0) != 0);
  unsigned char palette[768] = {};
  for (auto _ : state) {
    int width = 0;
    int height = 0;
    unsigned char* pixels = load_gif(p.path.c_str(), palette, &width, &height, 0);
    benchmark::DoNotOptimize(pixels);
    heap_release(&pixels);
  }
  set_counters(state, p);
}

void BM_giflib_DGifSlurp(benchmark::State& state) {
  const Picture& p = picture(state.range(0) != 0);
  for (auto _ : state) {
    int error = 0;
    // Slurping consumes the handle, so each iteration opens a new one; like load_gif, the timing
    // includes opening the file.
    GifFileType* file = DGifOpenFileName(p.path.c_str(), &error);
    benchmark::DoNotOptimize(DGifSlurp(file));
    DGifCloseFile(file, &error);
  }
  set_counters(state, p);
}

// Argument: 0 flat, 1 noisy.
BENCHMARK(BM_load_gif)->ArgName("noisy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_giflib_DGifSlurp)->ArgName("noisy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A picture that no selected benchmark used is built here first, then its file is removed.
  for (bool noisy : {false, true}) std::remove(picture(noisy).path.c_str());
  return 0;
}
