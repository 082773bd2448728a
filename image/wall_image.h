// The wall image: its record, the one call that loads it from a file, and the step that turns
// its palette into the display palette. Everything outside image/ loads through
// load_wall_image; the two readers behind it are declared below for image/ itself, its tests
// and the benchmark and fuzzers that aim at one reader.
//
// A load that succeeds leaves a block from heap_get in WallImage.pixels (width x height palette
// indices, row 0 at the top); the caller owns it and frees it with heap_release. A load that
// fails leaves pixels null. No load ever hands out an image of width or height 0.
#pragma once

struct WallImageRecord {
  unsigned char* pixels;  // width x height bytes, or null
  int width;
  int height;
  unsigned char palette[768];  // 256 x (red, green, blue), entry 0 first
};

extern WallImageRecord WallImage;

// What load_wall_image came to.
enum WallImageLoad {
  WALL_IMAGE_LOADED = 1,
  WALL_IMAGE_MISSING = 0,   // no such file: no reader ran, nothing was said
  WALL_IMAGE_BAD_GIF = -1,  // the GIF reader refused it (and said why, when verbose)
  WALL_IMAGE_BAD_RAW = -2,  // the raw file gave no pixels; nothing was said
};

// Loads the wall image `name` as the program does: releases the image WallImage held, clears
// the palette to black (entries a GIF's colour table does not give stay black), then, if the
// file exists, reads it with the reader its name asks for (names_gif_file). verbose is the GIF
// reader's: its progress and failures go to the console when it is not 0. Returns one of
// WallImageLoad.
int load_wall_image(const char* name, int verbose);
// Which reader a file name asks for: GIF when the name is longer than three characters and
// its last three are g, i, f in any case (no dot needed); the raw format otherwise.
bool names_gif_file(const char* name);
// Installs 768 palette bytes as palette entries 0..255 (each byte b as b x 257).
void apply_wall_palette(const unsigned char* palette);
// WallImage as at start: no pixels (a block it pointed to is not freed: its owner frees it),
// size 0, palette black.
void reset_wall_image();

// ---- the readers behind load_wall_image -------------------------------------------------------

// The most pixels either reader gives an image: a small file declaring 65535 x 65535 must not
// make the program take gigabytes.
constexpr long long MAX_WALL_IMAGE_PIXELS = 1LL << 26;

// Fills WallImage from the raw file `name`; reports nothing.
void load_raw_wall_image(const char* name);
// Reads a GIF file's first image; returns its pixel block (owned by the caller) or null.
// Progress and failure messages go to the console when verbose is not 0.
unsigned char* load_gif(const char* name, unsigned char* palette, int* width, int* height,
                        int verbose);
