// The plain GIF decoder: the header, the colour table, the image descriptor, the sub-blocks,
// then the LZW codes one by one, each string gathered on a stack and emitted from it. Slow on
// purpose: nothing here remembers where a string was written, and no code takes a short way.
//
// Where the format leaves the choice open, the plain decoder chooses as the reader does:
// - A file that ends inside the screen descriptor fails as "bad screen descriptor"; a colour
//   table cut short by the end of the file gives the bytes it has, and the separator search
//   then finds nothing. The separator is looked for only within the file.
// - A file that ends inside the image descriptor or the minimum code size, a minimum code size
//   above 11, an image of width or height 0, and a sub-block that runs past the end of the file
//   or a chain of them without the terminating empty block all fail as "unblock" (the first
//   before the width and height are written).
// - More than 2^26 pixels are refused as "not enough memory".
// - A code whose bits reach past the data ends the image there (success); pixels beyond
//   w x h are dropped, in interlaced images too once the last row is filled; pixels never
//   reached are 0.
// - A full table takes no new strings until the next clear code.
// - The stack holds 4097 pixels, the longest string a full table can make and the one pixel
//   a code for the string being defined adds: only a cyclic string overflows it.
#include "tests/image/plain_gif_decoder.h"

#include <sstream>

namespace plain_gif {

namespace {

constexpr int kTableSize = 4096;
constexpr int kStackRoom = 4097;
constexpr long long kMostPixels = 1LL << 26;

struct Lzw {
  std::vector<uint8_t> data;  // the sub-blocks' bytes, one after the other
  long long bit_position = 0;
  int code_width = 0;
  int initial_code_width = 0;
  int clear_code = 0;
  int end_code = 0;
  int first_free_code = 0;
  int next_free_code = 0;
  int max_code = 0;
  int code_mask = 0;
  int color_mask = 0;
  int old_code = 0;
  int final_char = 0;
  int prefix[kTableSize] = {};
  int suffix[kTableSize] = {};
  uint8_t stack[kStackRoom] = {};
  int depth = 0;

  std::vector<uint8_t>* pixels = nullptr;
  long long cursor = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  int pass = 0;
  int row = 0;
  int column = 0;
  bool rows_done = false;  // interlaced: every row of the last pass is filled
};

int byte_at(const Lzw& z, long long i) {
  return i < static_cast<long long>(z.data.size()) ? z.data[static_cast<size_t>(i)] : 0;
}

// Two bytes, or three from a code width of 8 on, least significant bit first. False when the
// code's bits are not all in the data.
bool read_code(Lzw& z, int* code) {
  if (z.bit_position + z.code_width > static_cast<long long>(z.data.size()) * 8) return false;
  const long long i = z.bit_position / 8;
  long v = byte_at(z, i) + 256L * byte_at(z, i + 1);
  if (z.code_width >= 8) v += 65536L * byte_at(z, i + 2);
  *code = static_cast<int>(v >> (z.bit_position % 8)) & z.code_mask;
  z.bit_position += z.code_width;
  return true;
}

const int kPassStart[4] = {0, 4, 2, 1};
const int kPassStep[4] = {8, 8, 4, 2};

void put_interlaced_pixel(Lzw& z, int pixel) {
  if (z.rows_done) return;
  (*z.pixels)[static_cast<size_t>(z.cursor)] = static_cast<uint8_t>(pixel);
  z.cursor += 1;
  z.column += 1;
  if (z.column < z.width) return;
  z.column = 0;
  z.cursor -= z.width;
  z.row += kPassStep[z.pass];
  z.cursor += static_cast<long long>(kPassStep[z.pass]) * z.width;
  // A pass whose start row is outside the image is passed over the same way.
  while (z.row >= z.height) {
    if (z.pass == 3) {
      z.rows_done = true;
      return;
    }
    z.pass += 1;
    z.row = kPassStart[z.pass];
    z.cursor = static_cast<long long>(z.row) * z.width;
  }
}

void emit(Lzw& z, int pixel) {
  if (z.interlaced) {
    put_interlaced_pixel(z, pixel);
    return;
  }
  if (z.cursor < static_cast<long long>(z.pixels->size())) {
    (*z.pixels)[static_cast<size_t>(z.cursor)] = static_cast<uint8_t>(pixel);
  }
  z.cursor += 1;
}

// 0 when the image is done, -1 when a string overflows the stack.
int decode(Lzw& z, Result& r) {
  int code = 0;
  if (!read_code(z, &code)) return 0;
  while (code != z.end_code) {
    if (code == z.clear_code) {
      z.code_width = z.initial_code_width;
      z.max_code = 1 << z.code_width;
      z.code_mask = z.max_code - 1;
      z.next_free_code = z.first_free_code;
      if (!read_code(z, &code)) return 0;
      z.old_code = code;
      z.final_char = code & z.color_mask;
      emit(z, z.final_char);
    } else {
      const int incoming = code;
      int current = code;
      z.depth = 0;
      if (current >= z.next_free_code) {
        current = z.old_code;
        z.stack[z.depth++] = static_cast<uint8_t>(z.final_char);
      }
      while (current > z.color_mask) {
        if (z.depth > kStackRoom - 2) {
          r.messages.push_back("Corrupt GIF file (OutCount)!");
          return -1;
        }
        z.stack[z.depth++] = static_cast<uint8_t>(z.suffix[current]);
        current = z.prefix[current];
      }
      z.final_char = current & z.color_mask;
      z.stack[z.depth++] = static_cast<uint8_t>(z.final_char);
      while (z.depth > 0) emit(z, z.stack[--z.depth]);
      if (z.next_free_code < kTableSize) {
        z.prefix[z.next_free_code] = z.old_code;
        z.suffix[z.next_free_code] = z.final_char;
        z.next_free_code += 1;
      }
      z.old_code = incoming;
      if (z.next_free_code >= z.max_code && z.code_width < 12) {
        z.code_width += 1;
        z.max_code = 2 * z.max_code;
        z.code_mask = (1 << z.code_width) - 1;
      }
    }
    if (!read_code(z, &code)) return 0;
  }
  return 0;
}

Result fail(Result r, const char* message) {
  r.messages.push_back(message);
  r.ok = false;
  r.pixels.clear();
  return r;
}

}  // namespace

Result decode(const std::vector<uint8_t>& file, const std::vector<uint8_t>& palette) {
  Result r;
  r.palette = palette;
  r.palette.resize(768);
  const long long length = static_cast<long long>(file.size());
  auto at = [&](long long i) { return static_cast<int>(file[static_cast<size_t>(i)]); };

  if (length < 3 || at(0) != 'G' || at(1) != 'I' || at(2) != 'F') {
    return fail(r, "not a GIF file (GIF87a)");
  }
  if (length < 13 || at(12) != 0) return fail(r, "corrupt GIF file (bad screen descriptor)");
  const int packed = at(10);
  const int bits_per_pixel = (packed & 7) + 1;
  const int color_count = 1 << bits_per_pixel;

  long long p = 13;
  if (packed & 0x80) {
    for (long long i = 0; i < 3LL * color_count && p + i < length; ++i) {
      r.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(at(p + i));
    }
    p += 3LL * color_count;
  } else {
    r.messages.push_back("  warning!  no colortable in this file.  Winging it.");
  }

  long long separator = -1;
  for (long long i = p; i < p + 100; ++i) {
    if (i < length && at(i) == 44) {
      separator = i;
      break;
    }
  }
  if (separator < 0) return fail(r, "corrupt GIF file (no image separator)");
  p = separator + 1;

  if (p + 10 > length) return fail(r, "corrupt GIF file (unblock)");
  Lzw z;
  z.width = at(p + 4) + 256 * at(p + 5);
  z.height = at(p + 6) + 256 * at(p + 7);
  r.width = z.width;
  r.height = z.height;
  if (at(p + 8) & 0x40) {
    z.interlaced = true;
    r.messages.push_back("Interlaced image");
  }
  p += 9;
  const int m = at(p);
  p += 1;
  if (m > 11 || z.width == 0 || z.height == 0) return fail(r, "corrupt GIF file (unblock)");
  z.color_mask = color_count - 1;
  z.clear_code = 1 << m;
  z.end_code = z.clear_code + 1;
  z.first_free_code = z.clear_code + 2;
  z.next_free_code = z.first_free_code;
  z.initial_code_width = m + 1;
  z.code_width = m + 1;
  z.max_code = 1 << z.code_width;
  z.code_mask = z.max_code - 1;

  for (;;) {
    if (p >= length) return fail(r, "corrupt GIF file (unblock)");
    const int n = at(p);
    p += 1;
    if (n == 0) break;
    if (p + n > length) return fail(r, "corrupt GIF file (unblock)");
    for (int i = 0; i < n; ++i) z.data.push_back(static_cast<uint8_t>(at(p + i)));
    p += n;
  }

  r.messages.push_back("Decompressing...");
  const long long count = static_cast<long long>(z.width) * z.height;
  if (count > kMostPixels) return fail(r, "not enough memory");
  r.pixels.assign(static_cast<size_t>(count), 0);
  z.pixels = &r.pixels;

  if (decode(z, r) != 0) {
    r.ok = false;
    r.pixels.clear();
    return r;
  }
  r.messages.push_back("done.");
  r.ok = true;
  return r;
}

std::string difference(const Result& expected, const Result& got) {
  std::ostringstream out;
  auto messages = [](const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "[" + line + "]";
    return all;
  };
  if (got.ok != expected.ok) {
    out << (got.ok ? "an image" : "no image") << " where the plain decoder gives "
        << (expected.ok ? "one" : "none");
  } else if (got.messages != expected.messages) {
    out << "messages " << messages(got.messages) << " instead of " << messages(expected.messages);
  } else if (got.width != expected.width || got.height != expected.height) {
    out << "size written " << got.width << " x " << got.height << " instead of " << expected.width
        << " x " << expected.height;
  } else if (got.palette != expected.palette) {
    out << "another palette";
  } else if (got.pixels.size() != expected.pixels.size()) {
    out << got.pixels.size() << " pixels instead of " << expected.pixels.size();
  } else if (got.pixels != expected.pixels) {
    for (size_t i = 0; i < got.pixels.size(); ++i) {
      if (got.pixels[i] != expected.pixels[i]) {
        size_t count = 0;
        for (size_t j = i; j < got.pixels.size(); ++j) count += got.pixels[j] != expected.pixels[j];
        out << "pixel " << i << " is " << static_cast<int>(got.pixels[i]) << " instead of "
            << static_cast<int>(expected.pixels[i]) << " (" << count << " pixels differ)";
        break;
      }
    }
  }
  return out.str();
}

}  // namespace plain_gif
