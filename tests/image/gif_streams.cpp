// The generated GIF files (see gif_streams.h). Each stream is written code by code while the
// code width and the next free code are followed as a decoder follows them; the lengths of the
// strings are only estimated, to size the image about right. What the file means is left to
// the decoders under test.
#include "tests/image/gif_streams.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace gif_streams {

namespace {

using gif_writer::Bytes;

struct Random {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

class CodeWriter {
 public:
  CodeWriter(int m, int b)
      : m(m),
        clear(1 << m),
        end(clear + 1),
        first_free(clear + 2),
        color_mask((1 << b) - 1),
        next_free(first_free),
        width(m + 1),
        lengths(4096, 1) {}

  // Writes the code at the width the decoder reads it with, then moves on as the decoder does:
  // the code after a clear code defines nothing, every other code defines the next string.
  void put(int code) {
    codes.emplace_back(code, width);
    if (after_clear) {
      after_clear = false;
      old = code;
      pixels += 1;
      return;
    }
    if (code == clear) {
      width = m + 1;
      next_free = first_free;
      after_clear = true;
      return;
    }
    if (code == end) return;
    const long long n = code >= next_free ? length_of(old) + 1 : length_of(code);
    pixels += n;
    last_length = n;
    if (next_free < 4096) {
      lengths[static_cast<size_t>(next_free)] = length_of(old) + 1;
      ++next_free;
    }
    old = code;
    if (next_free >= (1 << width) && width < 12) ++width;
  }

  int max_code() const { return 1 << width; }

  // A code below the colour count that fits the code width, and is neither clear nor end code.
  int pixel(Random& random) const {
    const int most = std::min(color_mask, max_code() - 1);
    for (;;) {
      const int code = random.below(most + 1);
      if (code != clear && code != end) return code;
    }
  }

  // Single pixels, strings defined so far, and the string being defined.
  int mixed(Random& random) const {
    if (after_clear) return pixel(random);
    const int r = random.below(100);
    if (r < 45) return pixel(random);
    if (r < 85 && next_free > first_free) return first_free + random.below(next_free - first_free);
    if (next_free < max_code()) return next_free;
    return pixel(random);
  }

  Bytes data() const { return gif_writer::pack_codes(codes); }

  const int m;
  const int clear, end, first_free, color_mask;
  int next_free;
  int width;
  bool after_clear = false;
  int old = 0;
  long long pixels = 0;       // about this many pixels so far
  long long last_length = 0;  // of the last string
  std::vector<long long> lengths;
  std::vector<std::pair<int, int>> codes;

 private:
  long long length_of(int code) const {
    if (code <= color_mask || code < first_free || code >= next_free) return 1;
    return lengths[static_cast<size_t>(code)];
  }
};

struct Image {
  int width = 1;
  int height = 1;
};

int width_for(int m, int b) { return 17 + (m * 7 + b * 13) % 50; }

// An image of about `pixels` pixels, of a width that differs between the (m, b).
Image image_for(long long pixels, int m, int b, bool small) {
  if (small) pixels = std::min<long long>(pixels, 1 << 12);
  Image image;
  image.width = width_for(m, b);
  image.height = static_cast<int>(std::max<long long>(1, (pixels + image.width - 1) / image.width));
  return image;
}

Bytes file_of(int m, int b, Image image, bool interlaced, const Bytes& data,
              bool color_table = true) {
  gif_writer::GifLayout layout;
  layout.width = image.width;
  layout.height = image.height;
  layout.bits = b;
  layout.minimum_code_size = m;
  layout.interlaced = interlaced;
  layout.color_table = color_table;
  return gif_writer::make_file(layout, data);
}

}  // namespace

std::vector<Stream> generated_streams(bool small) {
  std::vector<Stream> streams;
  for (int m = 1; m <= 11; ++m) {
    for (int b = 1; b <= 8; ++b) {
      Random random{static_cast<uint32_t>(0x9E3779B9u ^ (m * 977u + b * 131u))};
      const bool odd = (m + b) % 2 == 1;
      // The small form: a tenth of the codes, except where the table must fill.
      const int codes = small ? 300 : 3000;
      auto add = [&](const char* kind, Bytes file) {
        // Appended piece by piece: MinGW's GCC 12 warns falsely on "m" + std::string.
        std::string name = "m";
        name += std::to_string(m) + "_b" + std::to_string(b) + "_" + kind;
        streams.push_back({name, m, b, std::move(file)});
      };

      {
        // Where the code size is at least the depth the image holds exactly the pixels the
        // codes make, as an encoder's file does.
        CodeWriter w(m, b);
        w.put(w.clear);
        for (int i = 0; i < codes; ++i) w.put(w.mixed(random));
        const int width = width_for(m, b);
        while (w.pixels % width != 0) w.put(w.pixel(random));
        w.put(w.end);
        add("mixed", file_of(m, b, image_for(w.pixels, m, b, small), false, w.data()));
      }
      {
        CodeWriter w(m, b);
        for (int i = 0; i < codes; ++i) {
          w.put(i % (codes / 12) == codes / 12 - 1 ? w.clear : w.mixed(random));
        }
        w.put(w.end);
        add("clears", file_of(m, b, image_for(w.pixels, m, b, small), true, w.data()));
      }
      {
        CodeWriter w(m, b);
        w.put(w.clear);
        w.put(w.pixel(random));
        const long long longest = small ? 90 : 1100;
        while (w.last_length < longest && w.next_free < 4096) w.put(w.next_free);
        w.put(w.end);
        add("long_strings", file_of(m, b, image_for(w.pixels, m, b, small), odd, w.data()));
      }
      {
        CodeWriter w(m, b);
        w.put(w.clear);
        for (int i = 0; i < codes * 2 / 3; ++i) w.put(w.mixed(random));
        Bytes data = w.data();
        data.pop_back();
        Bytes file = file_of(m, b, image_for(w.pixels, m, b, small), odd, data);
        if (odd) file.resize(file.size() - data.size() / 3);
        add("cut_short", std::move(file));
      }
      {
        CodeWriter w(m, b);
        w.put(w.clear);
        const long long target = codes / 2;
        while (w.pixels < 2 * target) w.put(w.mixed(random));
        w.put(w.end);
        add("extra_pixels", file_of(m, b, image_for(target, m, b, small), !odd, w.data()));
      }
      {
        CodeWriter w(m, b);
        w.put(w.clear);
        for (int i = 0; i < 5000; ++i) w.put(w.mixed(random));
        w.put(w.end);
        add("full_table", file_of(m, b, image_for(w.pixels, m, b, small), false, w.data()));
      }
      {
        CodeWriter w(m, b);
        for (int i = 0; i < codes * 2 / 3; ++i) {
          int code = random.below(w.max_code());
          if (code == w.end) code = w.clear;
          w.put(code);
        }
        w.put(w.end);
        add("noise", file_of(m, b, image_for(codes / 2, m, b, small), false, w.data(), !odd));
      }
      {
        // Runs of four, of values every decoder reads as pixels.
        const int values = std::min(1 << m, 1 << b);
        Bytes pixels;
        while (pixels.size() < 560 * 3) {
          pixels.insert(pixels.end(), 4, static_cast<uint8_t>(random.below(values)));
        }
        Image image;
        image.width = 560;
        image.height = 3;
        add("encoded", file_of(m, b, image, false, gif_writer::lzw_encode(pixels, m)));
      }
    }
  }
  return streams;
}

}  // namespace gif_streams
