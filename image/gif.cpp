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

constexpr int TABLE_SIZE = 4096;       // strings a 12-bit code can name
constexpr int MAX_CODE_WIDTH = 12;
constexpr int MAX_MINIMUM_CODE_SIZE = 11;
// The longest string a full table can make, plus the one pixel a code for the string being
// defined adds: valid files never overflow it, a cyclic table of a damaged file always does.
constexpr int STACK_SIZE = TABLE_SIZE + 1;
// Enough for the code reader's third byte at the very end of the data.
constexpr long long BUFFER_PADDING = 4;
constexpr int SEPARATOR_WINDOW = 100;
constexpr int IMAGE_SEPARATOR = 44;

// The decoder's state, reset at the start of every call.
struct GifDecoder {
  int verbose;
  unsigned char* buffer;        // the file, then the compacted data at its start
  long long data_bits;          // bits of compacted data
  long long bit_position;
  int code_width;
  int initial_code_width;
  int clear_code;
  int end_code;
  int first_free_code;
  int next_free_code;
  int max_code;
  int code_mask;
  int color_mask;
  int old_code;
  int final_char;
  uint16_t prefix[TABLE_SIZE];
  unsigned char suffix[TABLE_SIZE];
  uint16_t length[TABLE_SIZE];  // pixels in each string defined since the last clear code
  int32_t written[TABLE_SIZE];  // where in the pixels each was written whole already, or -1
  unsigned char stack[STACK_SIZE];  // one string, gathered back to front
  unsigned char* pixels;
  unsigned char* cursor;
  unsigned char* pixels_end;
  int width;
  int height;
  int interlaced;
  int pass;      // 0..3, 4 when every row is filled
  int row;
  int column;
};

GifDecoder gif;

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
void put_interlaced_pixel(int pixel) {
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

void reset_code_width() {
  gif.code_width = gif.initial_code_width;
  gif.max_code = 1 << gif.code_width;
  gif.code_mask = gif.max_code - 1;
  gif.next_free_code = gif.first_free_code;
}

// Where decode_run stands: what it takes over from decode and hands back.
struct RunState {
  long long bit_position;
  int code_width, code_mask, max_code, next_free_code, old_code, final_char;
  unsigned char* cursor;
  long long last_start;  // where the string of the previous code starts, -1 when not known
};

// The common case, in a loop of its own so that its values stay in registers: a picture
// whose code size leaves single pixels below the clear code, not interlaced, with every
// string since the last clear code of known length and already written whole, the previous
// code's included. Takes codes
// from `code` on, single pixels and known strings, and returns the first code it does not
// take (already read, for decode to handle), or -1 when the data has run out.
int decode_run(int code, RunState& st) {
  const unsigned char* const data = gif.buffer;
  const long long data_bits = gif.data_bits;
  const int color_mask = gif.color_mask;
  const int first_free_code = gif.first_free_code;
  unsigned char* const pixels = gif.pixels;
  unsigned char* const pixels_end = gif.pixels_end;
  long long bit_position = st.bit_position;
  int code_width = st.code_width, code_mask = st.code_mask, max_code = st.max_code;
  int next_free_code = st.next_free_code, old_code = st.old_code, final_char = st.final_char;
  unsigned char* cursor = st.cursor;
  long long last_start = st.last_start;

  for (;;) {
    const long long start = cursor - pixels;
    if (code <= color_mask) {
      if (cursor == pixels_end) break;
      *cursor++ = static_cast<unsigned char>(code);
      final_char = code;
    } else if (code >= first_free_code && code <= next_free_code && code < TABLE_SIZE) {
      // A string defined since the last clear code, or the one being defined (the previous
      // string and its first pixel).
      const bool defined = code < next_free_code;
      const int string_code = defined ? code : old_code;
      const long long room = pixels_end - cursor;
      int first;
      if (string_code <= color_mask) {
        if (room < 2) break;
        cursor[0] = static_cast<unsigned char>(string_code);
        cursor[1] = static_cast<unsigned char>(final_char);
        first = string_code;
        cursor += 2;
      } else {
        const int n = gif.length[string_code];
        const long long source = gif.written[string_code];
        const int total = defined ? n : n + 1;
        if (source < 0 || source + n > start || total > room) break;
        if (n <= 8 && room >= 8) {
          uint64_t word;
          std::memcpy(&word, pixels + source, 8);
          std::memcpy(cursor, &word, 8);
        } else {
          std::memcpy(cursor, pixels + source, static_cast<size_t>(n));
        }
        if (!defined) cursor[n] = static_cast<unsigned char>(final_char);
        first = pixels[source];
        cursor += total;
      }
      final_char = first;
    } else {
      break;
    }
    if (next_free_code < TABLE_SIZE) {
      gif.prefix[next_free_code] = static_cast<uint16_t>(old_code);
      gif.suffix[next_free_code] = static_cast<unsigned char>(final_char);
      gif.length[next_free_code] = static_cast<uint16_t>(gif.length[old_code] + 1);
      gif.written[next_free_code] = static_cast<int32_t>(last_start);
      ++next_free_code;
    }
    last_start = start;
    old_code = code;
    if (next_free_code >= max_code && code_width < MAX_CODE_WIDTH) {
      ++code_width;
      max_code *= 2;
      code_mask = (1 << code_width) - 1;
    }
    if (bit_position + code_width > data_bits) {
      code = -1;
      break;
    }
    uint32_t v;
    std::memcpy(&v, data + (bit_position >> 3), 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    code = static_cast<int>(v >> (bit_position & 7)) & code_mask;
    bit_position += code_width;
  }

  st.bit_position = bit_position;
  st.code_width = code_width, st.code_mask = code_mask, st.max_code = max_code;
  st.next_free_code = next_free_code, st.old_code = old_code, st.final_char = final_char;
  st.cursor = cursor;
  st.last_start = last_start;
  return code;
}

// Decodes the compacted data into the pixel block; 0 on success, -1 when a string overflows
// the stack. Data that ends without an end code ends the image there.
//
// The hot fields live in locals while decoding: every pixel store goes through a byte pointer,
// which the compiler must assume could alias the record, and would otherwise reload them.
int decode() {
  const unsigned char* const data = gif.buffer;
  const long long data_bits = gif.data_bits;
  const int color_mask = gif.color_mask;
  const int clear_code = gif.clear_code;
  const int end_code = gif.end_code;
  const bool interlaced = gif.interlaced != 0;
  uint16_t* const prefix = gif.prefix;
  unsigned char* const suffix = gif.suffix;
  uint16_t* const length = gif.length;
  // Single pixels are strings of one, written nowhere in particular.
  for (int c = 0; c <= color_mask && c < TABLE_SIZE; ++c) {
    length[c] = 1;
    gif.written[c] = -1;
  }
  int32_t* const written = gif.written;
  unsigned char* const stack = gif.stack;
  unsigned char* const pixels = gif.pixels;
  unsigned char* const pixels_end = gif.pixels_end;
  // Where the string of the previous code starts in the pixels, -1 when not known.
  long long last_start = -1;

  long long bit_position = gif.bit_position;
  int code_width = gif.code_width;
  int code_mask = gif.code_mask;
  int max_code = gif.max_code;
  int next_free_code = gif.next_free_code;
  int old_code = gif.old_code;
  int final_char = gif.final_char;
  unsigned char* cursor = gif.cursor;
  int result = 0;

  // Codes are packed least significant bit first; -1 when the data has run out.
  auto read_code = [&]() -> int {
    if (bit_position + code_width > data_bits) return -1;
    // Four bytes at once: the buffer holds at least three more after the data.
    uint32_t v;
    std::memcpy(&v, data + (bit_position >> 3), 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    const int code = static_cast<int>(v >> (bit_position & 7)) & code_mask;
    bit_position += code_width;
    return code;
  };
  // The stacked string, last pushed first; pixels beyond w x h are dropped.
  auto emit_stack = [&](int depth) {
    if (interlaced) {
      while (depth > 0) put_interlaced_pixel(stack[--depth]);
      return;
    }
    const long long room = pixels_end - cursor;
    const int n = depth < room ? depth : static_cast<int>(room);
    const unsigned char* top = stack + depth;
    for (int i = 0; i < n; ++i) cursor[i] = *--top;
    cursor += n;
  };

  // Single pixels, and the strings defined since the last clear code: their chains end in a
  // single pixel after length - 1 steps. A damaged file can define strings from codes not
  // yet defined; from then until the next clear code the lengths are not trusted.
  const int first_free_code = gif.first_free_code;
  // Without branches: in noisy pictures single pixels and strings come in no order.
  auto code_is_known = [&](int c, int next_free) {
    return (static_cast<unsigned>(c) <= static_cast<unsigned>(color_mask)) |
           (static_cast<unsigned>(c - first_free_code) <
            static_cast<unsigned>(next_free - first_free_code));
  };
  bool clean = true;
  // The new string `code` is the string `from` and then final_char. Codes up to the colour
  // mask stay single pixels even where a small code size defines strings there.
  auto define_length = [&](int code, int from, bool known) {
    if (code <= color_mask) return;
    if (!known) {
      length[code] = 0;
      return;
    }
    length[code] = static_cast<uint16_t>(length[from] + 1);
    // The string `from` was just written, and the current one after it begins with
    // final_char: the new string lies there whole.
    written[code] = static_cast<int32_t>(last_start);
  };

  // After a code's string is written (from `start`, -1 where not known): the next string is
  // defined from the previous code, and the code width grows when the table reaches it. A
  // full table takes no new strings until the next clear code.
  auto take_code = [&](int code, long long start) {
    // The next string is copied from where this code's pixels lie only if they are the code's
    // own string. A code that came as the string being defined wrote the previous string and
    // the previous code's first pixel: not its own string where the code is a single pixel
    // (a code size below the depth), nor where the previous code's pixels were not its own.
    if (code >= next_free_code && (code <= color_mask || last_start < 0)) start = -1;
    if (next_free_code < TABLE_SIZE) {
      if (!code_is_known(old_code, next_free_code)) clean = false;
      prefix[next_free_code] = static_cast<uint16_t>(old_code);
      suffix[next_free_code] = static_cast<unsigned char>(final_char);
      define_length(next_free_code, old_code, clean);
      ++next_free_code;
    }
    last_start = start;
    old_code = code;
    if (next_free_code >= max_code && code_width < MAX_CODE_WIDTH) {
      ++code_width;
      max_code *= 2;
      code_mask = (1 << code_width) - 1;
    }
  };

  // Single pixels lie below the clear code: decode_run can take the common codes.
  const bool runs = !interlaced && clear_code > color_mask;

  int code = read_code();
  while (code >= 0 && code != end_code) {
    // decode_run defines strings from the previous code, which it must know.
    if (runs && clean && code != clear_code && code_is_known(old_code, next_free_code)) {
      RunState st = {bit_position, code_width, code_mask,  max_code,  next_free_code,
                     old_code,     final_char, cursor,     last_start};
      code = decode_run(code, st);
      bit_position = st.bit_position;
      code_width = st.code_width, code_mask = st.code_mask, max_code = st.max_code;
      next_free_code = st.next_free_code, old_code = st.old_code, final_char = st.final_char;
      cursor = st.cursor;
      last_start = st.last_start;
      if (code < 0 || code == end_code) break;
    }
    // A single pixel, the commonest code of noisy pictures, takes the shortest way.
    if (code <= color_mask && code < next_free_code && code != clear_code && !interlaced &&
        cursor < pixels_end) {
      const long long start = cursor - pixels;
      *cursor++ = static_cast<unsigned char>(code);
      final_char = code;
      take_code(code, start);
      code = read_code();
      continue;
    }
    if (code == clear_code) {
      clean = true;
      code_width = gif.initial_code_width;
      max_code = 1 << code_width;
      code_mask = max_code - 1;
      next_free_code = gif.first_free_code;
      code = read_code();
      if (code < 0) break;
      old_code = code;
      final_char = code & color_mask;
      stack[0] = static_cast<unsigned char>(final_char);
      last_start = interlaced || cursor >= pixels_end ? -1 : cursor - pixels;
      emit_stack(1);
    } else {
      const int incoming = code;
      // Strings defined since the last clear code from strings known the same way have a
      // known length: they are written straight into place, back to front, where they fit.
      const bool known = clean & (code_is_known(code, next_free_code) |
                                  ((code == next_free_code) &
                                   code_is_known(old_code, next_free_code)));
      if (known && !interlaced) {
        const bool defined = code < next_free_code;
        const int string_code = defined ? code : old_code;
        const int n = length[string_code];
        const int total = defined ? n : n + 1;
        const long long room = pixels_end - cursor;
        if (total <= room) {
          int first;
          const long long source = written[string_code];
          const long long done = cursor - pixels;
          if (source >= 0 && source + n <= done && n <= 8 && room >= 8) {
            // Short strings, the most common by far, are one word from where they were
            // written before; the bytes past the string are written over next.
            uint64_t word;
            std::memcpy(&word, pixels + source, 8);
            std::memcpy(cursor, &word, 8);
            if (!defined) cursor[n] = static_cast<unsigned char>(final_char);
            first = static_cast<int>(word & 0xFF);
          } else if (source >= 0 && source + n <= done) {
            // A long string is a copy of where it was written before.
            std::memcpy(cursor, pixels + source, static_cast<size_t>(n));
            if (!defined) cursor[n] = static_cast<unsigned char>(final_char);
            first = cursor[0];
          } else {
            int current = string_code;
            int at = n - 1;
            while (current > color_mask) {
              cursor[at--] = suffix[current];
              current = prefix[current];
            }
            cursor[0] = static_cast<unsigned char>(current);
            if (!defined) cursor[n] = static_cast<unsigned char>(final_char);
            first = current;
          }
          const long long start = cursor - pixels;
          cursor += total;
          final_char = first;
          take_code(incoming, start);
          code = read_code();
          continue;
        }
      }
      int current = code;
      int depth = 0;
      // A code not yet defined stands for the previous string plus that string's first pixel.
      if (current >= next_free_code) {
        current = old_code;
        stack[depth++] = static_cast<unsigned char>(final_char);
      }
      while (current > color_mask) {
        if (depth > STACK_SIZE - 2) {
          report("Corrupt GIF file (OutCount)!");
          result = -1;
          break;
        }
        stack[depth++] = suffix[current];
        current = prefix[current];
      }
      if (result != 0) break;
      final_char = current & color_mask;
      stack[depth++] = static_cast<unsigned char>(final_char);
      const long long start = interlaced || cursor >= pixels_end ? -1 : cursor - pixels;
      emit_stack(depth);
      take_code(incoming, start);
    }
    code = read_code();
  }

  gif.bit_position = bit_position;
  gif.code_width = code_width;
  gif.code_mask = code_mask;
  gif.max_code = max_code;
  gif.next_free_code = next_free_code;
  gif.old_code = old_code;
  gif.final_char = final_char;
  if (!interlaced) gif.cursor = cursor;
  return result;
}

unsigned char* fail() {
  heap_release(&gif.buffer);
  heap_release(&gif.pixels);
  return nullptr;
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
  const unsigned char* file = gif.buffer;

  if (length < 3 || std::memcmp(file, "GIF", 3) != 0) {
    report("not a GIF file (GIF87a)");
    return fail();
  }
  // A file that ends inside the screen descriptor has no valid one.
  if (length < 13 || file[12] != 0) {
    report("corrupt GIF file (bad screen descriptor)");
    return fail();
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

  long long separator = -1;
  for (long long i = p; i < p + SEPARATOR_WINDOW && i < length; ++i) {
    if (file[i] == IMAGE_SEPARATOR) {
      separator = i;
      break;
    }
  }
  if (separator < 0) {
    report("corrupt GIF file (no image separator)");
    return fail();
  }
  p = separator + 1;

  // The image descriptor and the minimum code size. A file that ends inside them, a code
  // size no 12-bit code can follow, and an image without pixels are all refused as data
  // that cannot be unpacked.
  if (length - p < 10) {
    report("corrupt GIF file (unblock)");
    return fail();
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
    return fail();
  }
  gif.clear_code = 1 << minimum_code_size;
  gif.end_code = gif.clear_code + 1;
  gif.first_free_code = gif.clear_code + 2;
  gif.initial_code_width = minimum_code_size + 1;
  reset_code_width();

  // Compact the sub-blocks in place; the destination never passes the read position. A chain
  // of blocks that runs past the end of the file is corrupt.
  long long total = 0;
  for (;;) {
    if (p >= length) {
      report("corrupt GIF file (unblock)");
      return fail();
    }
    const int n = file[p++];
    if (n == 0) break;
    if (n > length - p) {
      report("corrupt GIF file (unblock)");
      return fail();
    }
    std::memmove(gif.buffer + total, file + p, static_cast<size_t>(n));
    p += n;
    total += n;
  }
  gif.data_bits = total * 8;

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
