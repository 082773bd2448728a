// The wall image with its columns laid out as rows: going down a column of the image reads one
// cache line per texel row, its copy keeps a column's texels together.
#pragma once

#include <cstdint>

// The copy of the a x b image at `pixels` (column u is b bytes from u x b on, with 128 bytes of
// slack after the last), or null when the image is too large to be worth copying. Made again
// only when the image differs from the one it was made from; the comparison is made once per
// frame (an image cannot change while a frame is drawn).
const unsigned char* image_by_columns(const unsigned char* pixels, int64_t a, int64_t b);

// A new frame: the next request compares the image again.
void recheck_image_by_columns();

// Forgets the copy (for the tests' reset_rasterizer_state: only in the app's build for them).
void reset_image_by_columns();
