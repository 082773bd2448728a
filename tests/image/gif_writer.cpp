// The tests' GIF writer: a plain LZW encoder with the code-width schedule a decoder follows,
// and the file layout around it, each part separately callable.
#include "tests/image/gif_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gif_writer {

namespace {

// Packs codes least significant bit first. At most 7 bits wait between calls, so a 12-bit code
// needs 19 of the 32. Codes 4, 1 and 5 at 3 bits add up to 4 + 8 + 320 = 332: byte 0x4C goes out
// and one bit, a 1, waits.
struct BitWriter {
  Bytes out;
  uint32_t accumulator = 0;
  int count = 0;
  void put(int code, int width) {
    accumulator |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(accumulator & 0xff));
      accumulator >>= 8;
      count -= 8;
    }
  }
  // Writes out the waiting bits with zeros above them and hands over the buffer.
  Bytes finish() {
    if (count > 0) out.push_back(static_cast<uint8_t>(accumulator & 0xff));
    accumulator = 0;
    count = 0;
    return std::move(out);
  }
};

// Open addressing over (prefix code, pixel) keys.
struct StringTable {
  // A power of two, as the wrap-around mask needs. With fewer than 4096 strings the table stays
  // under a quarter full, so a search always reaches an empty slot.
  static constexpr int SLOTS = 1 << 14;
  std::vector<uint32_t> keys = std::vector<uint32_t>(SLOTS);
  std::vector<uint16_t> codes = std::vector<uint16_t>(SLOTS);
  // Clearing the keys is enough, because a code is read only where its key matches.
  void clear() { std::fill(keys.begin(), keys.end(), 0u); }
  // Keeps the top 14 bits of the 32-bit product, which is exactly the range of SLOTS.
  static uint32_t slot(uint32_t key) { return (key * 2654435761u) >> 18; }
  int find(int prefix, int pixel) const {
    // The added 1 keeps the key for prefix 0 and pixel 0 away from 0, which marks an empty slot.
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(pixel)) + 1;
    for (uint32_t s = slot(key);; s = (s + 1) & (SLOTS - 1)) {
      if (keys[s] == 0) return -1;
      if (keys[s] == key) return codes[s];
    }
  }
  // Does not look for an existing entry; lzw_encode calls it only after find has returned -1.
  void add(int prefix, int pixel, int code) {
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(pixel)) + 1;
    uint32_t s = slot(key);
    while (keys[s] != 0) s = (s + 1) & (SLOTS - 1);
    keys[s] = key;
    codes[s] = static_cast<uint16_t>(code);
  }
};

// Low byte first, as GIF stores its numbers: 640 becomes 0x80 0x02.
void put_u16(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xff));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}

}  // namespace

// Pixels must be below 2^minimum_code_size, or they would collide with the clear and end codes.
// With size 2, the pixels 1 1 1 1 give clear 4, then 1, 6 (the string 1 1) and 1 at 3 bits; the
// decoder's next free code is then 8, so the end code 5 takes 4 bits.
Bytes lzw_encode(const Bytes& pixels, int minimum_code_size, const LzwOptions& options) {
  const int clear = 1 << minimum_code_size;
  const int end = clear + 1;
  const int first_free = clear + 2;
  BitWriter bits;
  StringTable table;
  table.clear();
  int width = minimum_code_size + 1;
  // Runs one ahead of decoder_next, since the encoder defines a string with its first code and the
  // decoder only with its second. Widening by this counter would come one code too early.
  int next = first_free;          // the encoder's next string code
  int decoder_next = first_free;  // what the decoder's next free code is after each code
  bool first = true;              // the next code is the first after a clear

  // The decoder adds a string for every code but the first after a clear, then widens its
  // codes once its next free code reaches 2^width; the encoder follows the same schedule.
  auto emitted = [&]() {
    if (!first) {
      if (decoder_next < 4096) ++decoder_next;
      if (decoder_next >= (1 << width) && width < 12) ++width;
    }
    first = false;
  };
  auto reset = [&]() {
    table.clear();
    width = minimum_code_size + 1;
    next = first_free;
    decoder_next = first_free;
    first = true;
  };

  if (options.leading_clear) bits.put(clear, width);
  if (!pixels.empty()) {
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      const int pixel = pixels[i];
      const int found = table.find(prefix, pixel);
      if (found >= 0) {
        prefix = found;
        continue;
      }
      bits.put(prefix, width);
      emitted();
      // Once all 4096 codes are taken, nothing more is added. Without clear_when_full the rest is
      // coded with the strings there are, at 12 bits.
      if (next < 4096) table.add(prefix, pixel, next++);
      if (next == 4096 && options.clear_when_full) {
        // The clear code still goes out at the old width; only after it does the decoder fall back
        // to the short one.
        bits.put(clear, width);
        reset();
      }
      prefix = pixel;
    }
    // The last match is still pending here. Calling emitted() afterwards gives the end code its
    // right width.
    bits.put(prefix, width);
    emitted();
  }
  if (options.end_code) bits.put(end, width);
  return bits.finish();
}

// Follows no schedule: each code must fit the width paired with it, or its upper bits spill into
// the next code.
Bytes pack_codes(const std::vector<std::pair<int, int>>& codes) {
  BitWriter bits;
  for (const auto& [code, width] : codes) bits.put(code, width);
  return bits.finish();
}

// The length takes one byte, so block_size must lie between 1 and 255. At 255, 600 bytes become
// blocks of 255, 255 and 90. Empty data gives just the terminator.
Bytes sub_blocks(const Bytes& data, int block_size, bool terminator) {
  Bytes out;
  for (size_t i = 0; i < data.size(); i += block_size) {
    const size_t n = std::min<size_t>(block_size, data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(i),
               data.begin() + static_cast<long>(i + n));
  }
  if (terminator) out.push_back(0);
  return out;
}

// Writes everything up to and including the minimum code size, so the sub-blocks must follow
// directly. A negative screen size stands for the image's own.
Bytes header(const GifLayout& layout) {
  Bytes out = {'G', 'I', 'F'};
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(layout.version[i]));
  put_u16(out, layout.screen_width >= 0 ? layout.screen_width : layout.width);
  put_u16(out, layout.screen_height >= 0 ? layout.screen_height : layout.height);
  const int s = layout.bits - 1;
  // The depth less one goes in twice, as colour resolution and as table size: 3 bits with a table
  // give 0x80 | 0x20 | 2 = 0xA2.
  out.push_back(static_cast<uint8_t>((layout.color_table ? 0x80 : 0) | (s << 4) | s));
  out.push_back(0);  // background
  out.push_back(static_cast<uint8_t>(layout.reserved));
  if (layout.color_table) {
    const int count = 1 << layout.bits;
    if (layout.palette.empty()) {
      for (int i = 0; i < count; ++i) {
        // An even grey ramp: 2 bits give 0, 85, 170 and 255.
        const auto v = static_cast<uint8_t>(count == 1 ? 0 : i * 255 / (count - 1));
        out.insert(out.end(), {v, v, v});
      }
    } else {
      // Padded with zeros or cut to the size the flags byte has declared, so that the blocks after
      // it start where a reader expects them.
      Bytes table = layout.palette;
      table.resize(3 * count, 0);
      out.insert(out.end(), table.begin(), table.end());
    }
  }
  out.insert(out.end(), layout.before_image.begin(), layout.before_image.end());
  out.push_back(',');
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, layout.width);
  put_u16(out, layout.height);
  out.push_back(static_cast<uint8_t>(layout.interlaced ? 0x40 : 0));
  // This default has to match the one in encode, which picks the code size for the data. GIF uses
  // at least 2, even for 1-bit images.
  out.push_back(static_cast<uint8_t>(layout.minimum_code_size >= 0 ? layout.minimum_code_size
                                                                   : std::max(2, layout.bits)));
  return out;
}

// Takes the LZW data as it is. layout.interlaced only sets the flag here, so the caller must have
// put the rows in pass order.
Bytes make_file(const GifLayout& layout, const Bytes& lzw) {
  Bytes out = header(layout);
  const Bytes blocks = sub_blocks(lzw);
  out.insert(out.end(), blocks.begin(), blocks.end());
  out.push_back(';');
  return out;
}

// Puts rows in the order of the four GIF passes. A height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7,
// 9.
Bytes interlace_rows(const Bytes& pixels, int width, int height) {
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  Bytes out;
  out.reserve(pixels.size());
  for (int pass = 0; pass < 4; ++pass) {
    for (int row = kStart[pass]; row < height; row += kStep[pass]) {
      const auto* begin = pixels.data() + static_cast<size_t>(row) * width;
      out.insert(out.end(), begin, begin + width);
    }
  }
  return out;
}

// Takes pixels in rows from top to bottom, whether or not the layout is interlaced.
Bytes encode(const GifLayout& layout, const Bytes& pixels, const LzwOptions& options) {
  const int m = layout.minimum_code_size >= 0 ? layout.minimum_code_size : std::max(2, layout.bits);
  const Bytes stream =
      layout.interlaced ? interlace_rows(pixels, layout.width, layout.height) : pixels;
  return make_file(layout, lzw_encode(stream, m, options));
}

bool write_file(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the expression so that it happens even after a failed write. Its result
  // counts because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gif_writer
