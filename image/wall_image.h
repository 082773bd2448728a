// The wall image record and its two readers (the raw format and GIF87a).
//
// A reader that succeeds leaves a block from heap_get in WallImage.pixels (width x height
// palette indices, row 0 at the top); the caller owns it and frees it with heap_release.
// A reader that fails leaves pixels null. Neither reader ever hands out an image of width or
// height 0.
#pragma once

struct WallImageRecord {
  unsigned char* pixels;          // width x height bytes, or null
  int width;
  int height;
  unsigned char palette[768];     // 256 x (red, green, blue), entry 0 first
};

extern WallImageRecord WallImage;

// The most pixels either reader gives an image: a small file declaring 65535 x 65535 must not
// make the program take gigabytes.
constexpr long long kMaxWallImagePixels = 1LL << 26;

// Fills WallImage from the raw file `name`; reports nothing.
void load_raw_wall_image(const char* name);
// Installs 768 palette bytes as palette entries 0..255 (each byte b as b x 257).
void apply_wall_palette(const unsigned char* palette);
// Which reader a file name asks for: GIF when the name is longer than three characters and
// its last three are g, i, f in any case (no dot needed); the raw format otherwise.
bool names_gif_file(const char* name);
// Reads a GIF file's first image; returns its pixel block (owned by the caller) or null.
// Progress and failure messages go to the console when verbose is not 0.
unsigned char* load_gif(const char* name, unsigned char* palette, int* width, int* height,
                        int verbose);
