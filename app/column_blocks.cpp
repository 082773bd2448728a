// Blocks of 16 x 16 pixels of magnified columns by byte shuffles and a transpose, on x86-64
// machines with SSSE3 (chosen at run time); 64-bit ARM has its own (column_blocks_neon.cpp);
// elsewhere there are none and the column loop draws everything. A block where a column starts or ends stores the bytes it does not draw back as
// they were.
#include "app/column_blocks.h"

#if defined(__x86_64__)

#include <tmmintrin.h>

#include <algorithm>
#include <cstdint>

#include "app/views_testing.h"

namespace {

const bool has_ssse3 = __builtin_cpu_supports("ssse3");

// What the blocks leave of the pieces, in column order.
Piece rest_pieces[4 * VIEW_WIDTH];

// 16 neighbouring columns, `rows` rows from `out` down, in blocks of 16 rows. In a magnified
// column (F below 1.0) 16 rows read at most 16 neighbouring texels of the image copied by
// columns, so each column's 16 pixels are one byte shuffle of one 16-byte load: texel
// ((H + k F) >> 16) - (H >> 16) of those at H >> 16 for row k. The drawn rows keep H below
// b x 65536, so none of those sums wraps and each is the H the column loop would have there.
// The 16 columns are then turned into 16 rows of 16 bytes; a last block of fewer rows stores
// only those (what it computes for the rows below is never used).
// Eight of the columns, 16 rows each: t[r] holds their rows 2r and 2r + 1, eight bytes each.
// Half a block at a time keeps everything in registers. start[j], when given, is H at the
// first row column j draws in the block (0 when it draws none): the 16 bytes are loaded from
// there, since H above a column's first row or below its last is no texture row at all.
__attribute__((target("ssse3"), always_inline)) inline void shuffle_half(
    __m128i* t, __m128i* h, const __m128i* f4, const unsigned char* const* texels,
    const uint32_t* start) {
  const __m128i whole_rows = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
  __m128i c[8];
#pragma GCC unroll 16
  for (int j = 0; j < 8; ++j) {
    const __m128i h0 = h[j];
    const __m128i h1 = _mm_add_epi32(h0, f4[j]);
    const __m128i h2 = _mm_add_epi32(h1, f4[j]);
    const __m128i h3 = _mm_add_epi32(h2, f4[j]);
    h[j] = _mm_add_epi32(h3, f4[j]);
    uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(h0));
    __m128i base;
    if (start != nullptr) {
      first = start[j];
      base = _mm_set1_epi32(static_cast<int>(first & 0xFFFF0000u));
    } else {
      base = _mm_and_si128(_mm_shuffle_epi32(h0, 0), whole_rows);
    }
    const __m128i i0 = _mm_srli_epi32(_mm_sub_epi32(h0, base), 16);
    const __m128i i1 = _mm_srli_epi32(_mm_sub_epi32(h1, base), 16);
    const __m128i i2 = _mm_srli_epi32(_mm_sub_epi32(h2, base), 16);
    const __m128i i3 = _mm_srli_epi32(_mm_sub_epi32(h3, base), 16);
    const __m128i index = _mm_packus_epi16(_mm_packs_epi32(i0, i1), _mm_packs_epi32(i2, i3));
    const __m128i source =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels[j] + (first >> 16)));
    c[j] = _mm_shuffle_epi8(source, index);
  }
  // Transpose: pairs of columns by row, then fours, then all eight.
  __m128i a[8], b[8];
#pragma GCC unroll 16
  for (int m = 0; m < 4; ++m) {
    a[2 * m] = _mm_unpacklo_epi8(c[2 * m], c[2 * m + 1]);      // rows 0-7
    a[2 * m + 1] = _mm_unpackhi_epi8(c[2 * m], c[2 * m + 1]);  // rows 8-15
  }
#pragma GCC unroll 16
  for (int q = 0; q < 2; ++q) {  // columns 4q .. 4q + 3, rows 0-3, 4-7, 8-11, 12-15
    b[4 * q] = _mm_unpacklo_epi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 1] = _mm_unpackhi_epi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 2] = _mm_unpacklo_epi16(a[4 * q + 1], a[4 * q + 3]);
    b[4 * q + 3] = _mm_unpackhi_epi16(a[4 * q + 1], a[4 * q + 3]);
  }
#pragma GCC unroll 16
  for (int g = 0; g < 4; ++g) {
    t[2 * g] = _mm_unpacklo_epi32(b[g], b[4 + g]);
    t[2 * g + 1] = _mm_unpackhi_epi32(b[g], b[4 + g]);
  }
}

// 16 neighbouring columns, each drawing rows top[j] .. bottom[j] - 1, with rows left to draw
// from row y (at `out`) down; h[j] holds H at row y and the three after it, f4[j] four steps.
// Between full_top and full_bottom every column draws every row.
struct BlockGroup {
  __m128i h[16], f4[16];
  __m128i tops[2], bottoms[2];  // top[j] and bottom[j], 16 bits each
  const unsigned char* texels[16];
  int top[16], bottom[16];
  uint32_t F[16];
  unsigned char* out;
  int y, rows, full_top, full_bottom;
};
BlockGroup groups[VIEW_WIDTH / 16];

// Up to `most` (a multiple of 16) of the group's rows. A block where some column starts or
// ends stores each row merged with what the screen holds: the pixels no column of the group
// draws there are stored back unchanged.
__attribute__((target("ssse3"))) void shuffle_blocks(BlockGroup* g, ptrdiff_t pitch, int most) {
  int rows = g->rows < most ? g->rows : most;
  g->rows -= rows;
  unsigned char* out = g->out;
  for (; rows > 0; rows -= 16, out += 16 * pitch, g->y += 16) {
    __m128i left_half[8], right_half[8];
    const int stored = rows < 16 ? rows : 16;
    if (g->y >= g->full_top && g->y + stored <= g->full_bottom) {
      shuffle_half(left_half, g->h, g->f4, g->texels, nullptr);
      shuffle_half(right_half, g->h + 8, g->f4 + 8, g->texels + 8, nullptr);
#pragma GCC unroll 16
      for (int r = 0; r < 8; ++r) {
        if (2 * r >= stored) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * r) * pitch),
                         _mm_unpacklo_epi64(left_half[r], right_half[r]));
        if (2 * r + 1 >= stored) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * r + 1) * pitch),
                         _mm_unpackhi_epi64(left_half[r], right_half[r]));
      }
      continue;
    }
    uint32_t start[16];
    for (int j = 0; j < 16; ++j) {
      const int first = g->top[j] > g->y ? g->top[j] - g->y : 0;
      start[j] = first < stored && g->y + first < g->bottom[j]
                     ? static_cast<uint32_t>(_mm_cvtsi128_si32(g->h[j])) +
                           static_cast<uint32_t>(first) * g->F[j]
                     : 0;
    }
    shuffle_half(left_half, g->h, g->f4, g->texels, start);
    shuffle_half(right_half, g->h + 8, g->f4 + 8, g->texels + 8, start + 8);
    // Column j's rows of this block are top[j] - y .. bottom[j] - y - 1 (saturated to bytes).
    const __m128i y = _mm_set1_epi16(static_cast<short>(g->y));
    const __m128i tops = _mm_packs_epi16(_mm_sub_epi16(g->tops[0], y), _mm_sub_epi16(g->tops[1], y));
    const __m128i bottoms =
        _mm_packs_epi16(_mm_sub_epi16(g->bottoms[0], y), _mm_sub_epi16(g->bottoms[1], y));
    for (int r = 0; r < stored; ++r) {
      const __m128i row = (r & 1) == 0 ? _mm_unpacklo_epi64(left_half[r / 2], right_half[r / 2])
                                       : _mm_unpackhi_epi64(left_half[r / 2], right_half[r / 2]);
      const __m128i drawn =
          _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r + 1)), tops),
                        _mm_cmpgt_epi8(bottoms, _mm_set1_epi8(static_cast<char>(r))));
      __m128i* at = reinterpret_cast<__m128i*>(out + r * pitch);
      const __m128i old = _mm_loadu_si128(at);
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(drawn, row), _mm_andnot_si128(drawn, old)));
    }
  }
  g->out = out;
}

}  // namespace

bool column_blocks_available() { return has_ssse3; }

// The groups go four at a time, 64 rows at a time, so that the screen rows being written stay
// in the cache.
int draw_column_blocks(unsigned char* left, bool top_down, int count, const Piece** rest_list) {
  const Piece* pieces = face_plan.pieces;
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  int rest = 0, group_count = 0;
  int k = 0;
  while (k < count) {
    const int n0 = pieces[k].n;
    int j = 0;
    while (j < 16 && k + j < count && pieces[k + j].n == n0 + j && face_plan.F[n0 + j] < 65536 &&
           (k + j + 1 >= count || pieces[k + j + 1].n != n0 + j)) {
      ++j;
    }
    if (j < 16) {
      // No group of 16 starts at k .. k + j - 1; none starts at k either when j is 0.
      if (j == 0) j = 1;
      for (int i = 0; i < j; ++i) rest_pieces[rest++] = pieces[k + i];
      k += j;
      continue;
    }
    BlockGroup& g = groups[group_count++];
    int top = VIEW_BOTTOM + 1, bottom = VIEW_TOP, full_top = VIEW_TOP,
        full_bottom = VIEW_BOTTOM + 1;
    short tops[16], bottoms[16];
    for (int i = 0; i < 16; ++i) {
      const Piece& piece = pieces[k + i];
      top = std::min(top, piece.top);
      bottom = std::max(bottom, piece.bottom);
      full_top = std::max(full_top, piece.top);
      full_bottom = std::min(full_bottom, piece.bottom);
      tops[i] = static_cast<short>(piece.top);
      bottoms[i] = static_cast<short>(piece.bottom);
    }
    for (int i = 0; i < 16; ++i) {
      const ColumnPlan p = planned_column(n0 + i);
      // From the group's first row; above the column's own first row H is not used.
      const uint32_t H = p.H + static_cast<uint32_t>(top - p.top) * p.F, F = p.F;
      g.h[i] = _mm_setr_epi32(static_cast<int>(H), static_cast<int>(H + F),
                              static_cast<int>(H + 2 * F), static_cast<int>(H + 3 * F));
      g.f4[i] = _mm_set1_epi32(static_cast<int>(4 * F));
      g.texels[i] = p.texels;
      g.top[i] = pieces[k + i].top;
      g.bottom[i] = pieces[k + i].bottom;
      g.F[i] = F;
    }
    g.tops[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tops));
    g.tops[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tops + 8));
    g.bottoms[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottoms));
    g.bottoms[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottoms + 8));
    g.out = row_address(left, top_down, top) + n0;
    g.y = top;
    g.rows = bottom - top;
    g.full_top = full_top;
    g.full_bottom = full_bottom;
    if (view_testing.simd_rows_hook != nullptr) view_testing.simd_rows_hook(g.rows);
    k += 16;
  }
  for (int first = 0; first < group_count; first += 4) {
    const int last = first + 4 < group_count ? first + 4 : group_count;
    for (bool more = true; more;) {
      more = false;
      for (int n = first; n < last; ++n) {
        if (groups[n].rows == 0) continue;
        shuffle_blocks(&groups[n], pitch, 64);
        more = more || groups[n].rows > 0;
      }
    }
  }
  *rest_list = rest_pieces;
  return rest;
}

#elif !defined(__aarch64__)

bool column_blocks_available() { return false; }

int draw_column_blocks(unsigned char*, bool, int count, const Piece** rest_list) {
  *rest_list = face_plan.pieces;
  return count;
}

#endif
