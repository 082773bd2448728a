// The GIF reader: the first image of a GIF file, decoded into a block of palette indices, with
// the global colour table as the image's palette.
//
// The whole file is read with one call and decoded from memory. The data sub-blocks are first
// compacted to the start of the buffer, so the code reader never crosses a block boundary and
// fetches just two or three bytes per code. Strings are gathered back to front on a fixed
// stack, so nothing recurses. Every index into the file and the pixel block is checked: a
// damaged file ends the image early or fails with a message, it never reads or writes astray.
#include <bit>
#include <cstdint>
#include <cstring>

#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

constexpr int TABLE_SIZE = 4096;  // strings a 12-bit code can name
constexpr int MAX_CODE_WIDTH = 12;
constexpr int MAX_MINIMUM_CODE_SIZE = 11;
// The longest string a full table can make, plus the one pixel a code for the string being
// defined adds: valid files never overflow it, a cyclic table of a damaged file always does.
constexpr int STACK_SIZE = TABLE_SIZE + 1;
// Enough for the code reader's third byte at the very end of the data.
constexpr long long BUFFER_PADDING = 4;
constexpr int SEPARATOR_WINDOW = 100;
constexpr int IMAGE_SEPARATOR = 44;
// What decode_code gives back when a string overflowed the stack (the data's end is -1).
constexpr int OUT_COUNT = -2;

// The decoder's state, reset at the start of every call. The codes' own state is in Lzw.
struct GifDecoder {
  int verbose;
  unsigned char* buffer;  // the file, then the compacted data at its start
  long long data_bits;    // bits of compacted data
  int initial_code_width;
  int clear_code;
  int end_code;
  int first_free_code;
  int color_mask;
  uint16_t prefix[TABLE_SIZE];
  unsigned char suffix[TABLE_SIZE];
  uint16_t length[TABLE_SIZE];      // pixels in each string defined since the last clear code
  int32_t written[TABLE_SIZE];      // where in the pixels each was written whole already, or -1
  unsigned char stack[STACK_SIZE];  // one string, gathered back to front
  unsigned char* pixels;
  unsigned char* cursor;
  unsigned char* pixels_end;
  int width;
  int height;
  int interlaced;
  int pass;  // 0..3, 4 when every row is filled
  int row;
  int column;
};

GifDecoder gif;

// Where the decoding stands, in a record that the decoding loops keep in locals of their own:
// every pixel store goes through a byte pointer, which the compiler must assume could alias
// the global record, and would otherwise reload these after each.
struct Lzw {
  // Fixed for the image.
  const unsigned char* data;
  long long data_bits;
  int color_mask, clear_code, end_code, first_free_code, initial_code_width;
  bool interlaced;
  unsigned char* pixels;
  unsigned char* pixels_end;
  // Moving with the codes.
  long long bit_position;
  int code_width, code_mask, max_code, next_free_code, old_code, final_char;
  unsigned char* cursor;
  long long last_start;  // where the string of the previous code starts, -1 when not known
  // Every string since the last clear code has a known length: its chain ends in a single
  // pixel after length - 1 steps. A damaged file can define strings from codes not yet
  // defined; from then until the next clear code the lengths are not trusted.
  bool clean;
};

// The decoding's small steps are written once and inlined into both loops.
#define GIF_INLINE [[gnu::always_inline]] inline

void report(const char* message) {
  if (gif.verbose == 0) return;
  console_write(message);
  present_and_keep();
}

int read_u16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// The row each interlace pass starts at, and its step; pass 4 means every row is filled.
constexpr int PASS_START_ROW[5] = {0, 4, 2, 1, 0};
constexpr int PASS_STEP[4] = {8, 8, 4, 2};

void start_pass(int pass) {
  // A pass whose start row lies outside the image has no rows (images of fewer than 5 rows).
  while (pass < 4 && PASS_START_ROW[pass] >= gif.height) ++pass;
  gif.pass = pass;
  gif.row = pass < 4 ? PASS_START_ROW[pass] : gif.height;
  gif.cursor = gif.pixels + static_cast<long long>(gif.row) * gif.width;
}

// Stores one pixel of an interlaced image: rows come 0, 8, 16, ...; 4, 12, ...; 2, 6, ...;
// 1, 3, 5, .... Pixels after the last row are dropped.
GIF_INLINE void put_interlaced_pixel(int pixel) {
  if (gif.pass >= 4) return;
  *gif.cursor++ = static_cast<unsigned char>(pixel);
  if (++gif.column < gif.width) return;
  gif.column = 0;
  gif.cursor -= gif.width;
  const int step = PASS_STEP[gif.pass];
  gif.row += step;
  gif.cursor += static_cast<long long>(step) * gif.width;
  if (gif.row >= gif.height) start_pass(gif.pass + 1);
}

GIF_INLINE void reset_code_width(Lzw& s) {
  s.code_width = s.initial_code_width;
  s.max_code = 1 << s.code_width;
  s.code_mask = s.max_code - 1;
  s.next_free_code = s.first_free_code;
}

GIF_INLINE bool data_left(const Lzw& s) { return s.bit_position + s.code_width <= s.data_bits; }

// Codes are packed least significant bit first. Four bytes at once: the buffer holds at least
// three more after the data.
GIF_INLINE int next_code(Lzw& s) {
  uint32_t v;
  std::memcpy(&v, s.data + (s.bit_position >> 3), 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  const int code = static_cast<int>(v >> (s.bit_position & 7)) & s.code_mask;
  s.bit_position += s.code_width;
  return code;
}

// The next code, -1 when the data has run out.
GIF_INLINE int read_code(Lzw& s) { return data_left(s) ? next_code(s) : -1; }

// Single pixels, and the strings defined since the last clear code. Without branches: in noisy
// pictures single pixels and strings come in no order.
GIF_INLINE bool code_is_known(const Lzw& s, int c) {
  return (static_cast<unsigned>(c) <= static_cast<unsigned>(s.color_mask)) |
         (static_cast<unsigned>(c - s.first_free_code) <
          static_cast<unsigned>(s.next_free_code - s.first_free_code));
}

// The LZW step, after a code's string is written (from `start`, -1 where not known): the next
// string is the previous code's and then final_char, and the code width grows when the table
// reaches it. A full table takes no new strings until the next clear code.
//
// The run (`trusted`) takes only codes for which the checks below change nothing: the
// previous code is known, every string is clean, single pixels lie below the table's codes,
// and a string's start is unknown only before the first code (where the previous string is
// the single pixel 0, whose string it is) and once the pixel block is full.
template <bool trusted>
GIF_INLINE void add_string(Lzw& s, int code, long long start) {
  // The next string is copied from where this code's pixels lie only if they are the code's
  // own string. A code that came as the string being defined wrote the previous string and
  // the previous code's first pixel: not its own string where the code is a single pixel
  // (a code size below the depth), nor where the previous code's pixels were not its own.
  if (!trusted && code >= s.next_free_code && (code <= s.color_mask || s.last_start < 0))
    start = -1;
  const int next = s.next_free_code;
  if (next < TABLE_SIZE) {
    if (!trusted && !code_is_known(s, s.old_code)) s.clean = false;
    gif.prefix[next] = static_cast<uint16_t>(s.old_code);
    gif.suffix[next] = static_cast<unsigned char>(s.final_char);
    // Codes up to the colour mask stay single pixels even where a small code size defines
    // strings there.
    if (trusted || next > s.color_mask) {
      if (trusted || s.clean) {
        gif.length[next] = static_cast<uint16_t>(gif.length[s.old_code] + 1);
        // The previous string was just written, and this code's after it begins with
        // final_char: the new string lies there whole.
        gif.written[next] = static_cast<int32_t>(s.last_start);
      } else {
        gif.length[next] = 0;
      }
    }
    s.next_free_code = next + 1;
  }
  s.last_start = start;
  s.old_code = code;
  if (s.next_free_code >= s.max_code && s.code_width < MAX_CODE_WIDTH) {
    ++s.code_width;
    s.max_code *= 2;
    s.code_mask = (1 << s.code_width) - 1;
  }
}

// Writes the string of a known code at the cursor, straight into place: a string defined since
// the last clear code from strings known the same way, or the one being defined (the previous
// string and its first pixel). Where it was written whole before it is copied from there (a
// short one as one word, whose bytes past the string are written over next); else it is
// walked back to front from its last pixel. False, with nothing written, when it does not fit.
GIF_INLINE bool write_known_string(Lzw& s, int code) {
  const bool defined = code < s.next_free_code;
  const int string_code = defined ? code : s.old_code;
  const int n = gif.length[string_code];
  const int total = defined ? n : n + 1;
  const long long room = s.pixels_end - s.cursor;
  if (total > room) return false;
  const long long source = gif.written[string_code];
  unsigned char* const out = s.cursor;
  int first;
  if (source >= 0 && source + n <= out - s.pixels) {
    first = s.pixels[source];
    if (n <= 8 && room >= 8) {
      uint64_t word;
      std::memcpy(&word, s.pixels + source, 8);
      std::memcpy(out, &word, 8);
    } else {
      std::memcpy(out, s.pixels + source, static_cast<size_t>(n));
    }
  } else {
    int current = string_code;
    for (int at = n - 1; current > s.color_mask; --at) {
      out[at] = gif.suffix[current];
      current = gif.prefix[current];
    }
    out[0] = static_cast<unsigned char>(current);
    first = current;
  }
  if (!defined) out[n] = static_cast<unsigned char>(s.final_char);
  s.cursor = out + total;
  s.final_char = first;
  return true;
}

// The stacked string, last pushed first; pixels beyond w x h are dropped.
GIF_INLINE void emit_stack(Lzw& s, int depth) {
  if (s.interlaced) {
    while (depth > 0) put_interlaced_pixel(gif.stack[--depth]);
    return;
  }
  const long long room = s.pixels_end - s.cursor;
  const int n = depth < room ? depth : static_cast<int>(room);
  const unsigned char* top = gif.stack + depth;
  for (int i = 0; i < n; ++i) s.cursor[i] = *--top;
  s.cursor += n;
}

// Where the string about to be emitted starts in the pixels, -1 where that is not known.
GIF_INLINE long long emit_start(const Lzw& s) {
  return s.interlaced || s.cursor >= s.pixels_end ? -1 : s.cursor - s.pixels;
}

// Any string, gathered on the stack from its last pixel and then emitted; 0, or -1 when it
// overflows the stack.
GIF_INLINE int write_stacked_string(Lzw& s, int code) {
  int current = code;
  int depth = 0;
  // A code not yet defined stands for the previous string plus that string's first pixel.
  if (current >= s.next_free_code) {
    current = s.old_code;
    gif.stack[depth++] = static_cast<unsigned char>(s.final_char);
  }
  while (current > s.color_mask) {
    if (depth > STACK_SIZE - 2) {
      report("Corrupt GIF file (OutCount)!");
      return -1;
    }
    gif.stack[depth++] = gif.suffix[current];
    current = gif.prefix[current];
  }
  s.final_char = current & s.color_mask;
  gif.stack[depth++] = static_cast<unsigned char>(s.final_char);
  const long long start = emit_start(s);
  emit_stack(s, depth);
  add_string<false>(s, code, start);
  return 0;
}

// The clear code: the table starts afresh, and the next code (not tested for the end code)
// is the first pixel. False when the data has run out.
GIF_INLINE bool restart_table(Lzw& s) {
  s.clean = true;
  reset_code_width(s);
  const int code = read_code(s);
  if (code < 0) return false;
  s.old_code = code;
  s.final_char = code & s.color_mask;
  gif.stack[0] = static_cast<unsigned char>(s.final_char);
  s.last_start = emit_start(s);
  emit_stack(s, 1);
  return true;
}

// One code as any stream may bring it. Returns the next code (-1 when the data has run out),
// or OUT_COUNT when a string overflowed the stack.
GIF_INLINE int decode_code(int code, Lzw& s) {
  if (code <= s.color_mask && code < s.next_free_code && code != s.clear_code && !s.interlaced &&
      s.cursor < s.pixels_end) {
    // A single pixel, the commonest code of noisy pictures, takes the shortest way.
    const long long start = s.cursor - s.pixels;
    *s.cursor++ = static_cast<unsigned char>(code);
    s.final_char = code;
    add_string<false>(s, code, start);
  } else if (code == s.clear_code) {
    if (!restart_table(s)) return -1;
  } else {
    // Without branches, as in code_is_known.
    const bool code_known = code_is_known(s, code);
    const bool old_known = code_is_known(s, s.old_code);
    const bool known = s.clean & (code_known | ((code == s.next_free_code) & old_known));
    const long long start = s.cursor - s.pixels;
    if (known && !s.interlaced && write_known_string(s, code)) {
      add_string<false>(s, code, start);
    } else if (write_stacked_string(s, code) != 0) {
      return OUT_COUNT;
    }
  }
  return read_code(s);
}

// The common case, in a loop of its own so that its values stay in registers: a picture
// whose code size leaves single pixels below the clear code, not interlaced, with every
// string since the last clear code of known length, the previous code's included. Takes
// codes from `code` on, single pixels and known strings, and returns the first code it does
// not take (already read, for decode to handle), or -1 when the data has run out.
[[gnu::noinline]] int decode_run(int code, Lzw& state) {
  Lzw s = state;
  for (;;) {
    const long long start = s.cursor - s.pixels;
    if (code <= s.color_mask) {
      if (s.cursor == s.pixels_end) break;
      *s.cursor++ = static_cast<unsigned char>(code);
      s.final_char = code;
    } else if (code >= s.first_free_code && code <= s.next_free_code && code < TABLE_SIZE) {
      if (!write_known_string(s, code)) break;
    } else {
      break;
    }
    add_string<true>(s, code, start);
    if (!data_left(s)) {
      code = -1;
      break;
    }
    code = next_code(s);
  }
  state = s;
  return code;
}

// Decodes the compacted data into the pixel block; 0 on success, -1 when a string overflows
// the stack. Data that ends without an end code ends the image there.
int decode() {
  // Single pixels are strings of one, written nowhere in particular.
  for (int c = 0; c <= gif.color_mask && c < TABLE_SIZE; ++c) {
    gif.length[c] = 1;
    gif.written[c] = -1;
  }
  Lzw s{};  // the bit position, the old code and the final character start at 0
  s.data = gif.buffer;
  s.data_bits = gif.data_bits;
  s.color_mask = gif.color_mask;
  s.clear_code = gif.clear_code;
  s.end_code = gif.end_code;
  s.first_free_code = gif.first_free_code;
  s.initial_code_width = gif.initial_code_width;
  s.interlaced = gif.interlaced != 0;
  s.pixels = gif.pixels;
  s.pixels_end = gif.pixels_end;
  reset_code_width(s);
  s.cursor = gif.cursor;
  s.last_start = -1;
  s.clean = true;
  // Single pixels lie below the clear code: decode_run can take the common codes.
  const bool runs = !s.interlaced && s.clear_code > s.color_mask;

  int code = read_code(s);
  while (code >= 0 && code != s.end_code) {
    // decode_run defines strings from the previous code, which it must know. It works on a
    // copy, so that `s` never leaves this function and stays in registers too.
    if (runs && s.clean && code != s.clear_code && code_is_known(s, s.old_code)) {
      Lzw run = s;
      code = decode_run(code, run);
      s = run;
      if (code < 0 || code == s.end_code) break;
    }
    code = decode_code(code, s);
  }
  if (!s.interlaced) gif.cursor = s.cursor;
  return code == OUT_COUNT ? -1 : 0;
}

unsigned char* fail() {
  heap_release(&gif.buffer);
  heap_release(&gif.pixels);
  return nullptr;
}

// The signature, the screen descriptor and the global colour table (into the palette), up
// to the image separator. The position after it, or -1 after the message.
long long read_header(long long length, unsigned char* palette) {
  const unsigned char* file = gif.buffer;
  if (length < 3 || std::memcmp(file, "GIF", 3) != 0) {
    report("not a GIF file (GIF87a)");
    return -1;
  }
  // A file that ends inside the screen descriptor has no valid one.
  if (length < 13 || file[12] != 0) {
    report("corrupt GIF file (bad screen descriptor)");
    return -1;
  }
  const int packed = file[10];
  const int bits_per_pixel = (packed & 7) + 1;
  const int color_count = 1 << bits_per_pixel;
  gif.color_mask = color_count - 1;

  long long p = 13;
  if (packed & 0x80) {
    // A table cut short by the end of the file gives what it holds; the search for the
    // image separator then fails.
    long long table_bytes = 3LL * color_count;
    if (table_bytes > length - p) table_bytes = length - p;
    std::memcpy(palette, file + p, static_cast<size_t>(table_bytes));
    p += 3LL * color_count;
  } else {
    report("  warning!  no colortable in this file.  Winging it.");
  }

  for (long long i = p; i < p + SEPARATOR_WINDOW && i < length; ++i) {
    if (file[i] == IMAGE_SEPARATOR) return i + 1;
  }
  report("corrupt GIF file (no image separator)");
  return -1;
}

// The image descriptor and the minimum code size at p: the size (stored through width and
// height at once), whether it is interlaced, and the codes. A file that ends inside them, a
// code size no 12-bit code can follow, and an image without pixels are all refused as data
// that cannot be unpacked. The position after them, or -1 after the message.
long long read_image_descriptor(long long length, long long p, int* width, int* height) {
  const unsigned char* file = gif.buffer;
  if (length - p < 10) {
    report("corrupt GIF file (unblock)");
    return -1;
  }
  gif.width = read_u16(file + p + 4);
  gif.height = read_u16(file + p + 6);
  *width = gif.width;
  *height = gif.height;
  if (file[p + 8] & 0x40) {
    gif.interlaced = 1;
    report("Interlaced image");
  }
  p += 9;
  const int minimum_code_size = file[p++];
  if (minimum_code_size > MAX_MINIMUM_CODE_SIZE || gif.width == 0 || gif.height == 0) {
    report("corrupt GIF file (unblock)");
    return -1;
  }
  gif.clear_code = 1 << minimum_code_size;
  gif.end_code = gif.clear_code + 1;
  gif.first_free_code = gif.clear_code + 2;
  gif.initial_code_width = minimum_code_size + 1;
  return p;
}

// Compacts the sub-blocks from p to the start of the buffer, in place: the destination never
// passes the read position. A chain of blocks that runs past the end of the file is corrupt:
// false after the message.
bool unblock(long long length, long long p) {
  const unsigned char* file = gif.buffer;
  long long total = 0;
  for (;;) {
    if (p >= length) {
      report("corrupt GIF file (unblock)");
      return false;
    }
    const int n = file[p++];
    if (n == 0) break;
    if (n > length - p) {
      report("corrupt GIF file (unblock)");
      return false;
    }
    std::memmove(gif.buffer + total, file + p, static_cast<size_t>(n));
    p += n;
    total += n;
  }
  gif.data_bits = total * 8;
  return true;
}

}  // namespace

unsigned char* load_gif(const char* name, unsigned char* palette, int* width, int* height,
                        int verbose) {
  std::memset(&gif, 0, sizeof gif);
  gif.verbose = verbose;

  long long length = file_length(name);
  if (length < 0) length = 0;
  gif.buffer = static_cast<unsigned char*>(heap_get(2 * length + BUFFER_PADDING));
  if (gif.buffer == nullptr) {
    report("not enough memory");
    return nullptr;
  }
  // Only the bytes the code reader may touch past the file are cleared: the rest of the
  // buffer is never read, and leaving it alone spares its pages.
  std::memset(gif.buffer + length, 0, static_cast<size_t>(BUFFER_PADDING));
  // A file that changed or vanished since its length was taken reads as zeros, not as
  // whatever the heap held.
  if (read_file_range(name, gif.buffer, 0, static_cast<int>(length)) != 0) {
    std::memset(gif.buffer, 0, static_cast<size_t>(length));
  }

  long long p = read_header(length, palette);
  if (p >= 0) p = read_image_descriptor(length, p, width, height);
  if (p < 0 || !unblock(length, p)) return fail();

  report("Decompressing...");

  const long long pixel_count = static_cast<long long>(gif.width) * gif.height;
  if (pixel_count <= MAX_WALL_IMAGE_PIXELS)
    gif.pixels = static_cast<unsigned char*>(heap_get(pixel_count));
  if (gif.pixels == nullptr) {
    report("not enough memory");
    return fail();
  }
  gif.pixels_end = gif.pixels + pixel_count;
  gif.cursor = gif.pixels;
  // Pixels the data never reaches are 0.
  if (gif.interlaced) {
    std::memset(gif.pixels, 0, static_cast<size_t>(pixel_count));
    start_pass(0);
  }

  if (decode() != 0) return fail();
  if (!gif.interlaced) {
    std::memset(gif.cursor, 0, static_cast<size_t>(gif.pixels_end - gif.cursor));
  }

  report("done.");
  heap_release(&gif.buffer);
  unsigned char* result = gif.pixels;
  gif.pixels = nullptr;
  return result;
}
