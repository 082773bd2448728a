// libFuzzer target: the raw wall-image reader and the palette step on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

// A file that declares more pixels than it holds gets the rest cleared: a few bytes declaring
// millions of pixels cost milliseconds on the code a small image runs. Skipped, and kept out of
// the corpus, past this many pixels the file does not hold (up to the reader's own bound,
// which it refuses at once).
constexpr long long max_missing_pixels = 1LL << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4) {
    const long long pixels =
        static_cast<long long>(data[0] << 8 | data[1]) * (data[2] << 8 | data[3]);
    const long long held = size > 772 ? static_cast<long long>(size) - 772 : 0;
    if (pixels - held > max_missing_pixels && pixels <= MAX_WALL_IMAGE_PIXELS) return -1;
  }
  start_fuzz_display();
  const char* path = fuzz_input_path();
  if (!write_fuzz_input(data, size)) return 0;
  load_raw_wall_image(path);
  if (WallImage.pixels != nullptr) {
    if (WallImage.width <= 0 || WallImage.height <= 0) std::abort();
    volatile unsigned char last =
        WallImage.pixels[static_cast<size_t>(WallImage.width) * WallImage.height - 1];
    (void)last;
  }
  apply_wall_palette(WallImage.palette);
  heap_release(&WallImage.pixels);
  return 0;
}
