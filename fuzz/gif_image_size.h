// What the fuzz targets leave out of the GIF reader's inputs: images of more pixels than they
// need. The reader clears an image's pixels that its data never reaches, so an input of a few
// bytes that declares thousands of rows costs milliseconds of clearing (and the differential
// target compares it all), on the very code a small image runs. Such inputs are skipped and
// kept out of the corpus; images past the reader's own bound, which it refuses at once, are not.
#pragma once

#include <cstddef>
#include <cstdint>

// Far more than the longest code table and the interlace passes need (the seeds have 4160 at most).
constexpr long long fuzz_max_gif_pixels = 1LL << 16;

// The pixels of the image the reader will decode, found as it finds them (the first image
// separator within 100 bytes after the screen's colour table); 0 when there is none.
inline long long gif_image_pixels(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  size_t p = 13;
  if (data[10] & 0x80) p += 3 * (size_t{1} << ((data[10] & 7) + 1));
  for (size_t i = p; i < p + 100 && i < size; ++i) {
    if (data[i] != 44) continue;
    if (size - (i + 1) < 10) return 0;
    const uint8_t* d = data + i + 1;
    return static_cast<long long>(d[4] | d[5] << 8) * (d[6] | d[7] << 8);
  }
  return 0;
}

// Whether to skip the input (libFuzzer is then told not to keep it).
inline bool too_many_pixels(const uint8_t* data, size_t size, long long reader_bound) {
  const long long pixels = gif_image_pixels(data, size);
  return pixels > fuzz_max_gif_pixels && pixels <= reader_bound;
}
