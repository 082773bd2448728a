// libFuzzer target: the raw wall-image reader and the palette step on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

// Feeds each input through a file to the raw reader, then checks, uses and releases what the
// shared WallImage holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_fuzz_display();
  const char* path = fuzz_input_path(".mur");
  if (!write_fuzz_input(path, data, size)) return 0;
  load_raw_wall_image(path);
  if (WallImage.pixels != nullptr) {
    if (WallImage.width <= 0 || WallImage.height <= 0) std::abort();
    // The volatile read can't be optimised away: a 4 x 3 image touches index 11, so a sanitizer
    // can catch a shorter block.
    volatile unsigned char last =
        WallImage.pixels[static_cast<size_t>(WallImage.width) * WallImage.height - 1];
    (void)last;
  }
  // Runs even when there are no pixels, so rejected inputs reach the palette step too.
  apply_wall_palette(WallImage.palette);
  heap_release(&WallImage.pixels);
  return 0;
}
