// The reader of the program's own raw wall-image format.
//
// The raw format has no signature: 2-byte big-endian width and height, 768 palette bytes, then
// width x height pixel bytes. Every read goes through read_file_range, which opens the file
// anew each time; the few reads keep that cheap. A short file is not trusted to fill anything:
// the palette and pixels start at 0, so whatever the file lacks stays black / index 0.
#include "image/wall_image.h"

#include <cstring>

#include "zorv/zorv.h"

namespace {

constexpr int HEADER_BYTES = 4;
constexpr int PALETTE_OFFSET = 4;
constexpr int PIXEL_OFFSET = 772;

// One header byte; -1 when the file does not hold it.
int read_header_byte(const char* name, int offset) {
  unsigned char byte = 0;
  if (read_file_range(name, &byte, offset, 1) != 0) return -1;
  return byte;
}

}  // namespace

void load_raw_wall_image(const char* name) {
  WallImage.pixels = nullptr;
  int header[HEADER_BYTES];
  for (int i = 0; i < HEADER_BYTES; ++i) header[i] = read_header_byte(name, i);
  WallImage.width = (header[0] < 0 || header[1] < 0) ? 0 : header[0] * 256 + header[1];
  WallImage.height = (header[2] < 0 || header[3] < 0) ? 0 : header[2] * 256 + header[3];

  std::memset(WallImage.palette, 0, sizeof WallImage.palette);
  read_file_range(name, WallImage.palette, PALETTE_OFFSET, sizeof WallImage.palette);

  // A file shorter than its header, or an image without pixels, is refused: no pixels.
  const long long count = static_cast<long long>(WallImage.width) * WallImage.height;
  if (count <= 0 || count > MAX_WALL_IMAGE_PIXELS) return;
  auto* pixels = static_cast<unsigned char*>(heap_get(count));
  if (pixels == nullptr) return;
  std::memset(pixels, 0, static_cast<size_t>(count));
  read_file_range(name, pixels, PIXEL_OFFSET, static_cast<int>(count));
  WallImage.pixels = pixels;
}
