// PNG output of the tools on Windows, through the platform's imaging component (libpng is not
// there). On Linux the tools write with libpng.
#pragma once

// Writes an 8-bit RGB image (rows of width x 3 bytes, top row first) to `path`.
bool write_rgb_png_wic(const char* path, int width, int height, const unsigned char* rgb);
// The same for RGBA with straight alpha (rows of width x 4 bytes).
bool write_rgba_png_wic(const char* path, int width, int height, const unsigned char* rgba);
