// The wall image record, the one loading call in front of the two readers, and the palette
// step. Callers never pick a reader or prepare its buffers: they name the file.
#include "image/wall_image.h"

#include <cstring>

#include "zorv/zorv.h"

WallImageRecord WallImage;

bool names_gif_file(const char* name) {
  std::size_t n = std::strlen(name);
  if (n <= 3) return false;
  const char* tail = name + n - 3;
  return (tail[0] | 0x20) == 'g' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'f';
}

int load_wall_image(const char* name, int verbose) {
  heap_release(&WallImage.pixels);
  WallImage.width = 0;
  WallImage.height = 0;
  // The GIF reader fills only the entries its file has; the rest must be defined.
  std::memset(WallImage.palette, 0, sizeof WallImage.palette);
  if (!file_exists(name)) return WALL_IMAGE_MISSING;
  if (names_gif_file(name)) {
    WallImage.pixels =
        load_gif(name, WallImage.palette, &WallImage.width, &WallImage.height, verbose);
    return WallImage.pixels != nullptr ? WALL_IMAGE_LOADED : WALL_IMAGE_BAD_GIF;
  }
  load_raw_wall_image(name);
  return WallImage.pixels != nullptr ? WALL_IMAGE_LOADED : WALL_IMAGE_BAD_RAW;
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

void reset_wall_image() {
  WallImage.pixels = nullptr;
  WallImage.width = 0;
  WallImage.height = 0;
  std::memset(WallImage.palette, 0, sizeof WallImage.palette);
}
