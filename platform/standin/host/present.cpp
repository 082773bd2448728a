// The hosts' one pass from the shown picture to their pixels, and the changes since the last
// one (see present.h).
#include "platform/standin/host/present.h"

#include <algorithm>
#include <cstring>

#include "platform/standin/host/present_wide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stand_in {

namespace {

// Words are stored in the machine's order; both machines the hosts run on (x86 and
// WebAssembly) are little-endian, so red, green, blue, alpha in memory is 0xAABBGGRR.
uint32_t word_of(uint32_t rgb, WordOrder order) {
  if (order == WordOrder::xrgb) return rgb;
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// The words of n pixels, from word(i) for pixel i, each put factor x factor times. Where
// `past_caches` and the machine has the stores for it, whole 16-byte groups go straight to
// memory: for a window's surface that the display server reads next, which costs less than
// taking each line into this core's cache first.
template <typename Word>
void put_words(Word word, int n, uint32_t* out, size_t pitch, int factor, bool past_caches) {
  int i = 0;
  if (factor == 1) {
    uint32_t* __restrict o = out;
#if defined(__SSE2__)
    if (past_caches) {
      for (; i < n && (reinterpret_cast<uintptr_t>(o + i) & 15) != 0; ++i) o[i] = word(i);
      for (; i + 4 <= n; i += 4)
        _mm_stream_si128(
            reinterpret_cast<__m128i*>(o + i),
            _mm_setr_epi32(static_cast<int>(word(i)), static_cast<int>(word(i + 1)),
                           static_cast<int>(word(i + 2)), static_cast<int>(word(i + 3))));
    }
#endif
    for (; i < n; ++i) o[i] = word(i);
  } else if (factor == 2) {
    uint32_t* __restrict a = out;
    uint32_t* __restrict b = out + pitch;
#if defined(__SSE2__)
    if (past_caches && (pitch & 3) == 0) {
      for (; i < n && (reinterpret_cast<uintptr_t>(a + 2 * i) & 15) != 0; ++i)
        a[2 * i] = a[2 * i + 1] = b[2 * i] = b[2 * i + 1] = word(i);
      for (; i + 4 <= n; i += 4) {
        __m128i c = _mm_setr_epi32(static_cast<int>(word(i)), static_cast<int>(word(i + 1)),
                                   static_cast<int>(word(i + 2)), static_cast<int>(word(i + 3)));
        __m128i left = _mm_unpacklo_epi32(c, c), right = _mm_unpackhi_epi32(c, c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(a + 2 * i), left);
        _mm_stream_si128(reinterpret_cast<__m128i*>(a + 2 * i + 4), right);
        _mm_stream_si128(reinterpret_cast<__m128i*>(b + 2 * i), left);
        _mm_stream_si128(reinterpret_cast<__m128i*>(b + 2 * i + 4), right);
      }
    }
#endif
    for (; i < n; ++i) {
      uint32_t c = word(i);
      a[2 * i] = a[2 * i + 1] = b[2 * i] = b[2 * i + 1] = c;
    }
  } else {
    for (; i < n; ++i) {
      uint32_t c = word(i);
      for (int r = 0; r < factor; ++r) {
        uint32_t* o = out + static_cast<size_t>(r) * pitch +
                      static_cast<size_t>(i) * static_cast<size_t>(factor);
        for (int k = 0; k < factor; ++k) o[k] = c;
      }
    }
  }
}

// Whether n bytes are the same, read a word at a time without stopping early (which lets the
// compiler use its widest loads).
bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t diff = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  for (; i < n; ++i) diff |= static_cast<uint64_t>(a[i] ^ b[i]);
  return diff == 0;
}

// Compares one row with its kept copy piece by piece, brings the copy up to date and adds
// the changed runs. Whole pieces have a size known here, so comparing and copying them take
// a few wide loads and stores.
template <size_t per_pixel>
void compare_row(uint8_t* kept, const uint8_t* row, int y, int w,
                 std::vector<PictureChanges::Span>* spans) {
  constexpr int piece = PictureChanges::piece_pixels;
  constexpr size_t piece_bytes = static_cast<size_t>(piece) * per_pixel;
  int open = -1;
  int x = 0;
  auto piece_done = [&](bool changed) {
    if (changed && open < 0) open = x;
    if (!changed && open >= 0) {
      spans->push_back({y, open, x});
      open = -1;
    }
  };
  for (; x + piece <= w; x += piece) {
    size_t from = static_cast<size_t>(x) * per_pixel;
    bool changed = !same_bytes(kept + from, row + from, piece_bytes);
    if (changed) std::memcpy(kept + from, row + from, piece_bytes);
    piece_done(changed);
  }
  if (x < w) {
    size_t from = static_cast<size_t>(x) * per_pixel, n = static_cast<size_t>(w - x) * per_pixel;
    bool changed = !same_bytes(kept + from, row + from, n);
    if (changed) std::memcpy(kept + from, row + from, n);
    piece_done(changed);
  }
  if (open >= 0) spans->push_back({y, open, w});
}

}  // namespace

void display_writes_done() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

void index_words(const ShownPicture& picture, WordOrder order, IndexWords* out) {
  for (int i = 0; i < 256; ++i) {
    uint32_t w = word_of(picture.colours[i], order);
    out->words[i] = w;
    for (int k = 0; k < 4; ++k) out->planes[k][i] = static_cast<uint8_t>(w >> (8 * k));
  }
}

void put_span(const ShownPicture& picture, const IndexWords& words, WordOrder order, int y, int x0,
              int x1, uint32_t* out, size_t pitch, int factor, bool for_display) {
  if (x0 >= x1 || factor < 1) return;
  size_t at = static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x0);
  int n = x1 - x0;
  if (picture.indices) {
    const uint8_t* __restrict in = picture.indices + at;
    const uint32_t* table = words.words;
    int done = 0;
    if ((factor == 1 || factor == 2) && n >= 64 && wide_lookups_available()) {
      // One by one up to where the output begins a line of memory, so that the wide groups
      // can go past the caches.
      auto line_offset = [](const uint32_t* p) {
        return static_cast<int>(reinterpret_cast<uintptr_t>(p) & 63);
      };
      while (done < n && done < 16 &&
             line_offset(out + static_cast<size_t>(done) * static_cast<size_t>(factor)) != 0)
        ++done;
      put_words([&](int i) { return table[in[i]]; }, done, out, pitch, factor, for_display);
      done += put_indices_wide(words.planes, in + done, n - done,
                               out + static_cast<size_t>(done) * static_cast<size_t>(factor), pitch,
                               factor, for_display);
    }
    put_words([&](int i) { return table[in[done + i]]; }, n - done,
              out + static_cast<size_t>(done) * static_cast<size_t>(factor), pitch, factor,
              for_display);
  } else if (picture.values) {
    const uint32_t* __restrict in = picture.values + at;
    bool five_six_five = picture.five_six_five;
    put_words([&](int i) { return word_of(value_colour(in[i], five_six_five), order); }, n, out,
              pitch, factor, for_display);
  }
}

void PictureChanges::update(const ShownPicture& now) {
  spans_.clear();
  bool values = now.values != nullptr;
  const uint8_t* bytes = values ? reinterpret_cast<const uint8_t*>(now.values) : now.indices;
  int w = now.width, h = now.height;
  if (!bytes || w <= 0 || h <= 0) {
    known_ = false;
    return;
  }
  size_t per_pixel = values ? 4 : 1;
  size_t row_bytes = static_cast<size_t>(w) * per_pixel;
  bool whole = !known_ || w != width_ || h != height_ || values != values_ ||
               now.five_six_five != five_six_five_ ||
               (!values && std::memcmp(colours_, now.colours, sizeof colours_) != 0);
  if (w != width_ || h != height_ || copy_.size() != row_bytes * static_cast<size_t>(h)) {
    copy_.assign(row_bytes * static_cast<size_t>(h), 0);
    // At most every other piece of a row starts a span.
    spans_.reserve(static_cast<size_t>(h) *
                   static_cast<size_t>((w + piece_pixels - 1) / piece_pixels / 2 + 1));
  }
  known_ = true;
  width_ = w;
  height_ = h;
  values_ = values;
  five_six_five_ = now.five_six_five;
  std::memcpy(colours_, now.colours, sizeof colours_);
  if (whole) {
    std::memcpy(copy_.data(), bytes, row_bytes * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) spans_.push_back({y, 0, w});
    return;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* kept = copy_.data() + static_cast<size_t>(y) * row_bytes;
    const uint8_t* row = bytes + static_cast<size_t>(y) * row_bytes;
    if (values)
      compare_row<4>(kept, row, y, w, &spans_);
    else
      compare_row<1>(kept, row, y, w, &spans_);
  }
}

PixelRect PictureChanges::bounds() const {
  if (spans_.empty()) return {};
  int x0 = spans_.front().x0, x1 = spans_.front().x1;
  for (const Span& s : spans_) {
    x0 = std::min(x0, s.x0);
    x1 = std::max(x1, s.x1);
  }
  int y0 = spans_.front().y, y1 = spans_.back().y + 1;
  return {x0, y0, x1 - x0, y1 - y0};
}

void PictureChanges::bands(int rows, std::vector<PixelRect>* out) const {
  out->clear();
  if (rows < 1) rows = 1;
  int band = -1, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  auto close = [&] {
    if (band >= 0) out->push_back({x0, y0, x1 - x0, y1 - y0});
  };
  for (const Span& s : spans_) {
    if (s.y / rows != band) {
      close();
      band = s.y / rows;
      x0 = s.x0;
      x1 = s.x1;
      y0 = s.y;
    }
    x0 = std::min(x0, s.x0);
    x1 = std::max(x1, s.x1);
    y1 = s.y + 1;
  }
  close();
}

PixelRect refresh_pixels(const ShownPicture& picture, const PictureChanges& changes,
                         WordOrder order, std::vector<uint32_t>* pixels) {
  size_t w = static_cast<size_t>(std::max(picture.width, 0));
  pixels->resize(w * static_cast<size_t>(std::max(picture.height, 0)));
  if (!changes.any()) return {};
  IndexWords words;
  index_words(picture, order, &words);
  for (const PictureChanges::Span& s : changes.spans())
    put_span(picture, words, order, s.y, s.x0, s.x1,
             pixels->data() + static_cast<size_t>(s.y) * w + static_cast<size_t>(s.x0), w, 1,
             false);
  return changes.bounds();
}

}  // namespace stand_in
