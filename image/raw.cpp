// The wall image record, which reader a file name asks for, the reader of the program's own
// raw format and the step that turns the image's palette into the display palette.
//
// The raw format has no signature: 2-byte big-endian width and height, 768 palette bytes, then
// width x height pixel bytes. Every read goes through read_file_range, which opens the file
// anew each time; the few reads keep that cheap. A short file is not trusted to fill anything:
// the palette and pixels start at 0, so whatever the file lacks stays black / index 0.
#include "image/wall_image.h"

#include <cstring>

#include "zorv/zorv.h"

WallImageRecord WallImage;

namespace {

constexpr int kHeaderBytes = 4;
constexpr int kPaletteOffset = 4;
constexpr int kPixelOffset = 772;

// One header byte; -1 when the file does not hold it.
int read_header_byte(const char* name, int offset) {
  unsigned char byte = 0;
  if (read_file_range(name, &byte, offset, 1) != 0) return -1;
  return byte;
}

}  // namespace

bool names_gif_file(const char* name) {
  std::size_t n = std::strlen(name);
  if (n <= 3) return false;
  const char* tail = name + n - 3;
  return (tail[0] | 0x20) == 'g' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'f';
}

void load_raw_wall_image(const char* name) {
  WallImage.pixels = nullptr;
  int header[kHeaderBytes];
  for (int i = 0; i < kHeaderBytes; ++i) header[i] = read_header_byte(name, i);
  WallImage.width = (header[0] < 0 || header[1] < 0) ? 0 : header[0] * 256 + header[1];
  WallImage.height = (header[2] < 0 || header[3] < 0) ? 0 : header[2] * 256 + header[3];

  std::memset(WallImage.palette, 0, sizeof WallImage.palette);
  read_file_range(name, WallImage.palette, kPaletteOffset, sizeof WallImage.palette);

  // A file shorter than its header, or an image without pixels, is refused: no pixels.
  const long long count = static_cast<long long>(WallImage.width) * WallImage.height;
  if (count <= 0 || count > kMaxWallImagePixels) return;
  auto* pixels = static_cast<unsigned char*>(heap_get(count));
  if (pixels == nullptr) return;
  std::memset(pixels, 0, static_cast<size_t>(count));
  read_file_range(name, pixels, kPixelOffset, static_cast<int>(count));
  WallImage.pixels = pixels;
}

void apply_wall_palette(const unsigned char* palette) {
  PaletteEntry entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i].red = palette[3 * i] * 257;
    entries[i].green = palette[3 * i + 1] * 257;
    entries[i].blue = palette[3 * i + 2] * 257;
  }
  load_palette_range(0, 256, entries);
}
