// libFuzzer target: the GIF reader on arbitrary bytes. One input length in eight has the reader
// report on the console, so both paths are covered without flooding the output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/gif_image_size.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (too_many_pixels(data, size, MAX_WALL_IMAGE_PIXELS)) return -1;
  start_fuzz_display();
  const char* path = fuzz_input_path();
  if (!write_fuzz_input(data, size)) return 0;
  unsigned char palette[768] = {};
  int width = -1;
  int height = -1;
  const int verbose = size % 8 == 7;
  unsigned char* pixels = load_gif(path, palette, &width, &height, verbose);
  if (pixels != nullptr) {
    // A block handed out is w x h bytes: touch its last byte.
    if (width <= 0 || height <= 0) std::abort();
    volatile unsigned char last = pixels[static_cast<size_t>(width) * height - 1];
    (void)last;
  }
  heap_release(&pixels);
  return 0;
}
