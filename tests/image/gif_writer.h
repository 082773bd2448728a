// A small GIF writer for the reader's tests and the benchmark: every field of the file can be
// set on its own, so tests can make valid files, odd-but-valid ones and damaged ones.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gif_writer {

using Bytes = std::vector<uint8_t>;

struct GifLayout {
  std::string version = "87a";
  int screen_width = -1;  // -1: the image's size
  int screen_height = -1;
  int width = 1;
  int height = 1;
  int bits = 8;             // bits per pixel b of the screen descriptor (1..8)
  bool color_table = true;  // bit 7 of the packed byte
  Bytes palette;            // 3 x 2^b bytes; empty: a grey ramp
  int reserved = 0;         // byte 12
  Bytes before_image;       // written between the colour table and the separator
  bool interlaced = false;
  int minimum_code_size = -1;  // -1: max(2, bits)
};

struct LzwOptions {
  bool leading_clear = true;    // begin the data with a clear code
  bool clear_when_full = true;  // false: keep coding with a full table
  bool end_code = true;         // finish with an end code
};

// LZW codes, LSB first, for pixels in stream order.
Bytes lzw_encode(const Bytes& pixels, int minimum_code_size, const LzwOptions& options = {});
// Packs (code, width) pairs least significant bit first.
Bytes pack_codes(const std::vector<std::pair<int, int>>& codes);
// Cuts data into sub-blocks of at most block_size bytes, with a terminating empty block.
Bytes sub_blocks(const Bytes& data, int block_size = 255, bool terminator = true);
// The header, colour table, extras, separator, image descriptor and minimum code size.
Bytes header(const GifLayout& layout);
// A whole file: header, the sub-blocks of `lzw`, and the trailer byte.
Bytes make_file(const GifLayout& layout, const Bytes& lzw);
// Rows top to bottom in the order an interlaced file stores them.
Bytes interlace_rows(const Bytes& pixels, int width, int height);
// A valid file of the given pixels (rows from the top), interlaced when the layout says so.
Bytes encode(const GifLayout& layout, const Bytes& pixels, const LzwOptions& options = {});

bool write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

}  // namespace gif_writer
