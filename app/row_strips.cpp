// Rows in strips of 32 screen columns with AVX2: the fill of what no face covers, 32 bytes of a
// row at a time (merged with what the screen holds where the cover's edges cross), two strips
// to a cache line, and faces parallel to the screen, two byte shuffles of two 32-byte windows
// of the texture row per 32 columns of each screen row. A strip that would reach past the
// viewport or the face is moved back over the one before it: both store the same bytes where
// they overlap.
#include "app/row_strips.h"

#include "app/strips.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cstring>

#include "app/columns.h"
#include "app/view_hooks.h"

namespace {

constexpr int STRIP = 32;

// The least and the greatest of the 32 shorts in a and b (all of them from 0 to 32767).
STRIP_TARGET inline int least_of(__m256i a, __m256i b) {
  const __m256i m = _mm256_min_epi16(a, b);
  const __m128i h = _mm_min_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(h)) & 0xFFFF;
}
STRIP_TARGET inline int greatest_of(__m256i a, __m256i b) {
  const __m256i m = _mm256_max_epi16(a, b);
  const __m128i h = _mm_max_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  const __m128i flipped = _mm_xor_si128(h, _mm_set1_epi16(-1));
  return 0xFFFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(flipped)) & 0xFFFF);
}

// 32 shorts clamped to 0 .. 64 as 32 bytes in their order.
STRIP_TARGET inline __m256i as_bytes(__m256i a, __m256i b) {
  const __m256i zero = _mm256_setzero_si256(), rows64 = _mm256_set1_epi16(64);
  a = _mm256_min_epi16(_mm256_max_epi16(a, zero), rows64);
  b = _mm256_min_epi16(_mm256_max_epi16(b, zero), rows64);
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// One strip of 32 columns of the fill from `at` (row 0) on: row y is open in column j when
// y < above[j] or y >= below[j] (a column that nothing covers has both past the last row).
// Between its breaks (the least and the greatest of each) the strip is wholly open, wholly
// covered or mixed throughout.
struct FillStrip {
  unsigned char* at;
  __m256i above0, above1, below0, below1;
  int min_above, max_above, min_below, max_below;
};

enum FillClass { OPEN, MIXED, COVERED };

STRIP_TARGET void make_fill_strip(unsigned char* row0, int x0, const short* cover_top,
                                  const short* cover_bottom, FillStrip* s) {
  const __m256i open = _mm256_set1_epi16(VIEW_BOTTOM + 1);
  const short* t = cover_top + (x0 - VIEW_LEFT);
  const short* b = cover_bottom + (x0 - VIEW_LEFT);
  const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
  const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 16));
  const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 16));
  const __m256i empty0 = _mm256_or_si256(_mm256_cmpgt_epi16(t0, b0), _mm256_cmpeq_epi16(t0, b0));
  const __m256i empty1 = _mm256_or_si256(_mm256_cmpgt_epi16(t1, b1), _mm256_cmpeq_epi16(t1, b1));
  s->at = row0 + x0;
  s->above0 = _mm256_blendv_epi8(t0, open, empty0);
  s->above1 = _mm256_blendv_epi8(t1, open, empty1);
  s->below0 = _mm256_blendv_epi8(b0, open, empty0);
  s->below1 = _mm256_blendv_epi8(b1, open, empty1);
  s->min_above = least_of(s->above0, s->above1);
  s->min_below = least_of(s->below0, s->below1);
  s->max_above = greatest_of(s->above0, s->above1);
  s->max_below = greatest_of(s->below0, s->below1);
}

inline FillClass class_at(const FillStrip& s, int y) {
  if (y < s.min_above || y >= s.max_below) return OPEN;
  if (y < s.max_above || y >= s.min_below) return MIXED;
  return COVERED;
}

// A row of a strip, `offset` bytes from its row 0: the fill where the row is open, merged with
// what the screen holds where it is mixed (q: the row counted from the first of its band, of
// which open_above and open_below hold the columns' bounds), nothing where it is covered.
template <FillClass how>
STRIP_TARGET __attribute__((always_inline)) inline void fill_row(const FillStrip& s,
                                                                 ptrdiff_t offset, __m256i fill,
                                                                 __m256i open_above,
                                                                 __m256i open_below, __m256i q) {
  __m256i* p = reinterpret_cast<__m256i*>(s.at + offset);
  if (how == OPEN) {
    _mm256_storeu_si256(p, fill);
  } else if (how == MIXED) {
    const __m256i shut =
        _mm256_andnot_si256(_mm256_cmpgt_epi8(open_above, q), _mm256_cmpgt_epi8(open_below, q));
    _mm256_storeu_si256(p, _mm256_blendv_epi8(fill, _mm256_loadu_si256(p), shut));
  }
}

// Rows from .. to - 1 of both strips of a tile, each as its class there says, so that both
// halves of a row's cache line are stored one after the other.
template <FillClass first, FillClass second>
STRIP_TARGET void fill_tile_rows(const FillStrip& a, const FillStrip& b, ptrdiff_t pitch, int from,
                                 int to, __m256i fill) {
  const __m256i one = _mm256_set1_epi8(1), none = _mm256_setzero_si256();
  // 64 rows at a time, each column's bounds counted from the first of them.
  for (int y0 = from; y0 < to; y0 += 64) {
    __m256i above_a = none, below_a = none, above_b = none, below_b = none;
    const __m256i y = _mm256_set1_epi16(static_cast<short>(y0));
    if (first == MIXED) {
      above_a = as_bytes(_mm256_sub_epi16(a.above0, y), _mm256_sub_epi16(a.above1, y));
      below_a = as_bytes(_mm256_sub_epi16(a.below0, y), _mm256_sub_epi16(a.below1, y));
    }
    if (second == MIXED) {
      above_b = as_bytes(_mm256_sub_epi16(b.above0, y), _mm256_sub_epi16(b.above1, y));
      below_b = as_bytes(_mm256_sub_epi16(b.below0, y), _mm256_sub_epi16(b.below1, y));
    }
    const int rows = std::min(64, to - y0);
    ptrdiff_t offset = y0 * pitch;
    __m256i q = none;
    for (int r = 0; r < rows; ++r, offset += pitch, q = _mm256_add_epi8(q, one)) {
      fill_row<first>(a, offset, fill, above_a, below_a, q);
      fill_row<second>(b, offset, fill, above_b, below_b, q);
    }
  }
}

template <FillClass first>
STRIP_TARGET void fill_tile_rows(const FillStrip& a, const FillStrip& b, FillClass second,
                                 ptrdiff_t pitch, int from, int to, __m256i fill) {
  switch (second) {
    case OPEN:
      fill_tile_rows<first, OPEN>(a, b, pitch, from, to, fill);
      break;
    case MIXED:
      fill_tile_rows<first, MIXED>(a, b, pitch, from, to, fill);
      break;
    case COVERED:
      fill_tile_rows<first, COVERED>(a, b, pitch, from, to, fill);
      break;
  }
}

// The fill in tiles of 64 columns whose bytes start where a cache line does, each two strips
// of 32 (moved into the viewport where a tile reaches past it: both store the same bytes where
// they overlap), so that every line of an open row is stored whole at once.
STRIP_TARGET void fill_strips(unsigned char* screen, bool top_down, const short* cover_top,
                              const short* cover_bottom, unsigned char value) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  unsigned char* row0 = row_address(screen, top_down, 0);
  const __m256i fill = _mm256_set1_epi8(static_cast<char>(value));
  const int origin = strip_tile_origin(row0);
  auto inside = [](int x) {
    return std::clamp(x, static_cast<int>(VIEW_LEFT), static_cast<int>(VIEW_RIGHT) + 1 - STRIP);
  };
  for (int x0 = strip_tile_of(VIEW_LEFT, origin); x0 <= VIEW_RIGHT; x0 += 2 * STRIP) {
    FillStrip a;
    const int xa = inside(x0), xb = inside(x0 + STRIP);
    make_fill_strip(row0, xa, cover_top, cover_bottom, &a);
    // A tile reaching past the viewport's left edge may have one strip only.
    const bool two = xb != xa;
    FillStrip b = a;
    if (two) make_fill_strip(row0, xb, cover_top, cover_bottom, &b);
    int breaks[10] = {VIEW_TOP, a.min_above, a.max_above, a.min_below, a.max_below,
                      VIEW_TOP, VIEW_TOP,    VIEW_TOP,    VIEW_TOP,    VIEW_BOTTOM + 1};
    if (two) {
      breaks[5] = b.min_above;
      breaks[6] = b.max_above;
      breaks[7] = b.min_below;
      breaks[8] = b.max_below;
    }
    std::sort(breaks + 1, breaks + 9);
    for (int i = 0; i < 9; ++i) {
      const int from = std::max(breaks[i], static_cast<int>(VIEW_TOP));
      const int to = std::min(breaks[i + 1], static_cast<int>(VIEW_BOTTOM) + 1);
      if (from >= to) continue;
      // A strip that is not there counts as covered.
      const FillClass second = two ? class_at(b, from) : COVERED;
      switch (class_at(a, from)) {
        case OPEN:
          fill_tile_rows<OPEN>(a, b, second, pitch, from, to, fill);
          break;
        case MIXED:
          fill_tile_rows<MIXED>(a, b, second, pitch, from, to, fill);
          break;
        case COVERED:
          fill_tile_rows<COVERED>(a, b, second, pitch, from, to, fill);
          break;
      }
    }
  }
}

// 16 bytes from each address, one in each lane.
STRIP_TARGET inline __m256i window_of(const unsigned char* low_lane,
                                      const unsigned char* high_lane) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low_lane))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_lane)), 1);
}

// The planned columns of a face parallel to the screen, row by row in strips of 32 columns:
// every planned column has the same rows, so each screen row reads one texture row. Each
// 16 columns of a strip take their texels from a window of 32 bytes of that row that holds
// all their texture columns; a window ends inside the row, so nothing past the image is read.
STRIP_TARGET bool draw_strip_rows(unsigned char* left, bool top_down, int columns,
                                  const unsigned char* pixels, int64_t a) {
  enum { MOST_STRIPS = VIEW_WIDTH / STRIP + 1 };
  if (columns < STRIP || a < STRIP) return false;
  const int* texture_column = face_plan.texture_column;
  const int strips = (columns + STRIP - 1) / STRIP;
  if (strips > MOST_STRIPS) return false;
  __m256i offsets[MOST_STRIPS];
  int window[MOST_STRIPS][2];
  int first[MOST_STRIPS];
  bool wide = false;
  for (int i = 0; i < strips; ++i) {
    const int n0 = std::min(i * STRIP, columns - STRIP);
    first[i] = n0;
    alignas(32) unsigned char bytes[STRIP];
    for (int half = 0; half < 2; ++half) {
      const int* c = texture_column + n0 + 16 * half;
      int least = c[0], most = c[0];
      for (int k = 1; k < 16; ++k) {
        least = std::min(least, c[k]);
        most = std::max(most, c[k]);
      }
      least = std::min<int64_t>(least, a - STRIP);
      if (most - least >= STRIP) return false;
      wide = wide || most - least >= 16;
      window[i][half] = least;
      for (int k = 0; k < 16; ++k) bytes[16 * half + k] = static_cast<unsigned char>(c[k] - least);
    }
    offsets[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  view_hook_simd_rows(face_plan.bottom[0] - face_plan.top[0]);
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  const ColumnPlan p = planned_column(0);
  unsigned char* at = row_address(left, top_down, p.top);
  uint32_t H = p.H;
  for (int y = p.top; y < p.bottom; ++y, H += p.F, at += pitch) {
    const unsigned char* row = pixels + a * (H >> TEXTURE_SHIFT);
    for (int i = 0; i < strips; ++i) {
      const unsigned char* low_lane = row + window[i][0];
      const unsigned char* high_lane = row + window[i][1];
      __m256i texels = _mm256_shuffle_epi8(window_of(low_lane, high_lane), offsets[i]);
      if (wide) {
        const __m256i far =
            _mm256_shuffle_epi8(window_of(low_lane + 16, high_lane + 16), offsets[i]);
        texels = _mm256_blendv_epi8(texels, far, _mm256_slli_epi16(offsets[i], 3));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + first[i]), texels);
    }
  }
  return true;
}

}  // namespace

bool draw_rows_in_strips(unsigned char* left, bool top_down, int columns,
                         const unsigned char* pixels, int64_t a) {
  return machine_has_strips() && draw_strip_rows(left, top_down, columns, pixels, a);
}

bool fill_open_strips(unsigned char* screen, bool top_down, const short* cover_top,
                      const short* cover_bottom, unsigned char value) {
  if (!machine_has_strips()) return false;
  fill_strips(screen, top_down, cover_top, cover_bottom, value);
  return true;
}

#else

bool draw_rows_in_strips(unsigned char*, bool, int, const unsigned char*, int64_t) { return false; }

bool fill_open_strips(unsigned char*, bool, const short*, const short*, unsigned char) {
  return false;
}

#endif
