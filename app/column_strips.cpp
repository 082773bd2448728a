// Blocks of 16 columns by 32 rows by byte shuffles and a transpose, on x86-64 machines with
// AVX2 (chosen at run time); elsewhere there are none and the other column paths draw
// everything. The shuffles and unpacks work within 128-bit lanes, so each register holds two
// blocks of 16 x 16 pixels, one above the other: lane 0 rows y .. y + 15, lane 1 rows
// y + 16 .. y + 31 of the same 16 columns.
//
// In a column whose step F is at most LONGEST_STEP, 16 rows read at most 32 neighbouring
// texels of the image copied by columns: for row k of a block starting at H, texel
// ((H + k F) >> 16) - (H >> 16) of those at H >> 16. That is one byte shuffle of a 16-byte
// load where every column of the group is magnified (F below 1.0, at most 16 texels), else one
// of each of two 16-byte loads and a blend. The drawn rows keep H below b x 65536, so none of
// those sums wraps and each is the H the column loop would have there. A block where a column
// starts or ends stores each row merged with what the screen holds, and so does a group of
// fewer than 16 columns (the end of a face, or a face mostly covered).
#include "app/column_strips.h"

#include "app/strips.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cstdint>

#include "app/views_testing.h"

namespace {

// The longest step whose 16 rows stay within 32 texels from any fraction:
// 65535 + 15 F < 32 x 65536.
constexpr uint32_t LONGEST_STEP = (32u * 65536u - 65536u) / 15u;

// The fewest neighbouring columns that make a group; fewer are left to the column loop.
constexpr int MOST_NARROW = 4;

// What the strips leave of the pieces, in column order.
Piece rest_pieces[4 * VIEW_WIDTH];

// k F for k = 0 .. 15 in the two parts the texel offsets are made of: the whole texel rows
// (below 32, as bytes) and the fractions (16 bits, less 0x8000, so that a signed comparison
// orders them as unsigned). Row k of a block starting at H takes the texel
// whole[k] + (fraction[k] > 65535 - (H & 0xFFFF)) from H >> 16 on. Neighbouring columns often
// share their step, and so these.
struct Steps {
  __m128i whole, low0, low1;  // low0: k = 0 .. 7, low1: k = 8 .. 15
};

STRIP_TARGET inline void make_steps(uint32_t F, Steps* steps) {
  const __m256i Fv = _mm256_set1_epi32(static_cast<int>(F));
  const __m256i k0 = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), Fv);
  const __m256i k8 = _mm256_add_epi32(k0, _mm256_slli_epi32(Fv, 3));
  const __m256i low_bits = _mm256_set1_epi32(0xFFFF), sign = _mm256_set1_epi16(-32768);
  // packus works within lanes: k = 0-3, 8-11 | 4-7, 12-15, put back in order.
  const __m256i whole = _mm256_permute4x64_epi64(
      _mm256_packus_epi32(_mm256_srli_epi32(k0, 16), _mm256_srli_epi32(k8, 16)), 0xD8);
  const __m256i low = _mm256_xor_si256(
      _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_and_si256(k0, low_bits),
                                                   _mm256_and_si256(k8, low_bits)),
                               0xD8),
      sign);
  steps->whole =
      _mm_packus_epi16(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
  steps->low0 = _mm256_castsi256_si128(low);
  steps->low1 = _mm256_extracti128_si256(low, 1);
}

// 16 neighbouring columns, each drawing rows top[j] .. bottom[j] - 1, with rows left to draw
// from row y (at `out`) down. H[j] is H at row y (modulo 2^32 for a column that starts further
// down); fraction[j] holds H at row y in word 0 of lane 0 and H at row y + 16 in word 0 of lane
// 1, and step32[j] moves both on by 32 rows. Between full_top and full_bottom every column
// draws every row. wide: some column steps a texel row or more a row.
struct StripGroup {
  __m256i fraction[16], step32[16];
  Steps steps[16];
  __m128i tops[2], bottoms[2];  // top[j] and bottom[j], 16 bits each
  const unsigned char* texels[16];
  int top[16], bottom[16];
  uint32_t H[16], F[16];
  unsigned char* out;
  int y, rows, full_top, full_bottom;
  bool wide;
  // A group of fewer than 16 columns: the bytes of the columns past it keep what they hold.
  bool narrow;
  __m128i keep;
};
StripGroup groups[VIEW_WIDTH / MOST_NARROW + 1];

STRIP_TARGET inline __m256i two_loads(const unsigned char* low_lane, const unsigned char* high_lane) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low_lane))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_lane)), 1);
}

// Eight of the columns, from column j0 on, 32 rows each: t[r] holds their rows 2r and 2r + 1
// (lane 0) and 16 + 2r and 17 + 2r (lane 1), eight bytes each. start0[j] and start1[j], when
// given, are H at the first row column j draws in each lane's 16 rows (0 when it draws none
// there): the texels are loaded from there, since H above a column's first row is no texture
// row at all, and the offsets are counted from there (modulo 256 for the rows above, which are
// not stored). Moves the group's H on by 32 rows.
template <bool wide, bool partial, int j0>
__attribute__((target("avx2"), always_inline)) inline void shuffle_half(
    __m256i* t, StripGroup* g, const uint32_t* start0, const uint32_t* start1) {
  const __m256i repeat_word0 = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                                0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
  const __m256i not_and_sign = _mm256_set1_epi16(0x7FFF);
  __m256i c[8];
#pragma GCC unroll 16
  for (int j = 0; j < 8; ++j) {
    const int k = j0 + j;
    // 65535 - f, less 0x8000, in every word of each lane.
    const __m256i not_f =
        _mm256_xor_si256(_mm256_shuffle_epi8(g->fraction[k], repeat_word0), not_and_sign);
    g->fraction[k] = _mm256_add_epi32(g->fraction[k], g->step32[k]);
    const Steps& steps = g->steps[k];
    const __m256i carry =
        _mm256_packs_epi16(_mm256_cmpgt_epi16(_mm256_broadcastsi128_si256(steps.low0), not_f),
                           _mm256_cmpgt_epi16(_mm256_broadcastsi128_si256(steps.low1), not_f));
    __m256i index = _mm256_sub_epi8(_mm256_broadcastsi128_si256(steps.whole), carry);
    const uint32_t H0 = g->H[k], H1 = H0 + 16 * g->F[k];
    g->H[k] += 32 * g->F[k];
    uint32_t first0 = H0 >> 16, first1 = H1 >> 16;
    if (partial) {
      const uint32_t from0 = start0[k] >> 16, from1 = start1[k] >> 16;
      index = _mm256_sub_epi8(
          index, _mm256_inserti128_si256(
                     _mm256_castsi128_si256(_mm_set1_epi8(static_cast<char>(from0 - first0))),
                     _mm_set1_epi8(static_cast<char>(from1 - first1)), 1));
      first0 = from0;
      first1 = from1;
    }
    const unsigned char* low_lane = g->texels[k] + first0;
    const unsigned char* high_lane = g->texels[k] + first1;
    const __m256i near = _mm256_shuffle_epi8(two_loads(low_lane, high_lane), index);
    if (wide) {
      // Offsets 16 to 31 come from the next 16 texels; bit 4 of each offset chooses.
      const __m256i far = _mm256_shuffle_epi8(two_loads(low_lane + 16, high_lane + 16), index);
      c[j] = _mm256_blendv_epi8(near, far, _mm256_slli_epi16(index, 3));
    } else {
      c[j] = near;
    }
  }
  // Transpose within each lane: pairs of columns by row, then fours, then all eight.
  __m256i a[8], b[8];
#pragma GCC unroll 16
  for (int m = 0; m < 4; ++m) {
    a[2 * m] = _mm256_unpacklo_epi8(c[2 * m], c[2 * m + 1]);      // rows 0-7
    a[2 * m + 1] = _mm256_unpackhi_epi8(c[2 * m], c[2 * m + 1]);  // rows 8-15
  }
#pragma GCC unroll 16
  for (int q = 0; q < 2; ++q) {  // columns 4q .. 4q + 3, rows 0-3, 4-7, 8-11, 12-15
    b[4 * q] = _mm256_unpacklo_epi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 1] = _mm256_unpackhi_epi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 2] = _mm256_unpacklo_epi16(a[4 * q + 1], a[4 * q + 3]);
    b[4 * q + 3] = _mm256_unpackhi_epi16(a[4 * q + 1], a[4 * q + 3]);
  }
#pragma GCC unroll 16
  for (int q = 0; q < 4; ++q) {
    t[2 * q] = _mm256_unpacklo_epi32(b[q], b[4 + q]);
    t[2 * q + 1] = _mm256_unpackhi_epi32(b[q], b[4 + q]);
  }
}

template <bool wide, bool partial>
STRIP_TARGET void shuffle_both(StripGroup* g, __m256i* left_half, __m256i* right_half,
                               const uint32_t* start0, const uint32_t* start1) {
  shuffle_half<wide, partial, 0>(left_half, g, start0, start1);
  shuffle_half<wide, partial, 8>(right_half, g, start0, start1);
}

// Row r (0 .. 31) of a block, its 16 bytes.
STRIP_TARGET inline __m128i block_row(const __m256i* left_half, const __m256i* right_half, int r) {
  const int q = r & 15;
  const __m256i both = (q & 1) == 0 ? _mm256_unpacklo_epi64(left_half[q / 2], right_half[q / 2])
                                    : _mm256_unpackhi_epi64(left_half[q / 2], right_half[q / 2]);
  return r < 16 ? _mm256_castsi256_si128(both) : _mm256_extracti128_si256(both, 1);
}

// Up to `most` (a multiple of 32) of the group's rows.
STRIP_TARGET void shuffle_blocks(StripGroup* g, ptrdiff_t pitch, int most) {
  int rows = g->rows < most ? g->rows : most;
  g->rows -= rows;
  unsigned char* out = g->out;
  for (; rows > 0; rows -= 32, out += 32 * pitch, g->y += 32) {
    __m256i left_half[8], right_half[8];
    const int stored = rows < 32 ? rows : 32;
    if (g->y >= g->full_top && g->y + stored <= g->full_bottom) {
      if (g->wide) {
        shuffle_both<true, false>(g, left_half, right_half, nullptr, nullptr);
      } else {
        shuffle_both<false, false>(g, left_half, right_half, nullptr, nullptr);
      }
      if (g->narrow) {
        for (int r = 0; r < stored; ++r) {
          __m128i* at = reinterpret_cast<__m128i*>(out + r * pitch);
          _mm_storeu_si128(at, _mm_blendv_epi8(block_row(left_half, right_half, r),
                                               _mm_loadu_si128(at), g->keep));
        }
      } else if (stored == 32) {
#pragma GCC unroll 16
        for (int r = 0; r < 8; ++r) {
          const __m256i even = _mm256_unpacklo_epi64(left_half[r], right_half[r]);
          const __m256i odd = _mm256_unpackhi_epi64(left_half[r], right_half[r]);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * r) * pitch),
                           _mm256_castsi256_si128(even));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * r + 1) * pitch),
                           _mm256_castsi256_si128(odd));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (16 + 2 * r) * pitch),
                           _mm256_extracti128_si256(even, 1));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (17 + 2 * r) * pitch),
                           _mm256_extracti128_si256(odd, 1));
        }
      } else {
        for (int r = 0; r < stored; ++r) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + r * pitch),
                           block_row(left_half, right_half, r));
        }
      }
      continue;
    }
    uint32_t start0[16], start1[16];
    for (int j = 0; j < 16; ++j) {
      const int first = g->top[j] > g->y ? g->top[j] - g->y : 0;
      start0[j] = first < std::min(stored, 16) && g->y + first < g->bottom[j]
                      ? g->H[j] + static_cast<uint32_t>(first) * g->F[j]
                      : 0;
      const int y1 = g->y + 16;
      const int first1 = g->top[j] > y1 ? g->top[j] - y1 : 0;
      start1[j] = first1 < stored - 16 && y1 + first1 < g->bottom[j]
                      ? g->H[j] + static_cast<uint32_t>(16 + first1) * g->F[j]
                      : 0;
    }
    if (g->wide) {
      shuffle_both<true, true>(g, left_half, right_half, start0, start1);
    } else {
      shuffle_both<false, true>(g, left_half, right_half, start0, start1);
    }
    // Column j's rows of this block are top[j] - y .. bottom[j] - y - 1 (saturated to bytes).
    const __m128i y = _mm_set1_epi16(static_cast<short>(g->y));
    const __m128i tops = _mm_packs_epi16(_mm_sub_epi16(g->tops[0], y), _mm_sub_epi16(g->tops[1], y));
    const __m128i bottoms =
        _mm_packs_epi16(_mm_sub_epi16(g->bottoms[0], y), _mm_sub_epi16(g->bottoms[1], y));
    for (int r = 0; r < stored; ++r) {
      const __m128i row = block_row(left_half, right_half, r);
      const __m128i drawn =
          _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r + 1)), tops),
                        _mm_cmpgt_epi8(bottoms, _mm_set1_epi8(static_cast<char>(r))));
      __m128i* at = reinterpret_cast<__m128i*>(out + r * pitch);
      const __m128i old = _mm_loadu_si128(at);
      _mm_storeu_si128(at, _mm_blendv_epi8(old, row, drawn));
    }
  }
  g->out = out;
}

STRIP_TARGET int draw_strips(unsigned char* left, bool top_down, int count,
                             const Piece** rest_list) {
  const Piece* pieces = face_plan.pieces;
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  int rest = 0, group_count = 0;
  int k = 0;
  while (k < count) {
    const int n0 = pieces[k].n;
    int j = 0;
    while (j < 16 && k + j < count && pieces[k + j].n == n0 + j &&
           face_plan.F[n0 + j] <= LONGEST_STEP &&
           (k + j + 1 >= count || pieces[k + j + 1].n != n0 + j)) {
      ++j;
    }
    if (j < MOST_NARROW) {
      // No group starts at k .. k + j - 1; none starts at k either when j is 0.
      if (j == 0) j = 1;
      for (int i = 0; i < j; ++i) rest_pieces[rest++] = pieces[k + i];
      k += j;
      continue;
    }
    StripGroup& g = groups[group_count++];
    int top = VIEW_BOTTOM + 1, bottom = VIEW_TOP, full_top = VIEW_TOP,
        full_bottom = VIEW_BOTTOM + 1;
    // Columns past a narrow group draw no rows and read the group's first texel.
    alignas(16) short tops[16], bottoms[16];
    alignas(16) unsigned char keep[16];
    g.wide = false;
    for (int i = 0; i < 16; ++i) {
      keep[i] = i < j ? 0 : 0xFF;
      if (i >= j) {
        tops[i] = bottoms[i] = VIEW_BOTTOM + 1;
        continue;
      }
      const Piece& piece = pieces[k + i];
      top = std::min(top, piece.top);
      bottom = std::max(bottom, piece.bottom);
      full_top = std::max(full_top, piece.top);
      full_bottom = std::min(full_bottom, piece.bottom);
      tops[i] = static_cast<short>(piece.top);
      bottoms[i] = static_cast<short>(piece.bottom);
      g.wide = g.wide || face_plan.F[n0 + i] >= 65536;
    }
    g.narrow = j < 16;
    g.keep = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
    for (int i = 0; i < 16; ++i) {
      const ColumnPlan p = planned_column(n0 + (i < j ? i : 0));
      // From the group's first row; above the column's own first row H is not used.
      const uint32_t H = i < j ? p.H + static_cast<uint32_t>(top - p.top) * p.F : 0;
      const uint32_t F = i < j ? p.F : 0;
      g.fraction[i] = _mm256_setr_epi32(static_cast<int>(H), 0, 0, 0,
                                        static_cast<int>(H + 16 * F), 0, 0, 0);
      g.step32[i] = _mm256_set1_epi32(static_cast<int>(32 * F));
      if (i > 0 && F == g.F[i - 1]) {
        g.steps[i] = g.steps[i - 1];
      } else {
        make_steps(F, &g.steps[i]);
      }
      g.texels[i] = p.texels;
      g.top[i] = tops[i];
      g.bottom[i] = bottoms[i];
      g.H[i] = H;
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
    k += j;
  }
  // Four groups at a time, 64 rows at a time, so that the screen rows being written stay in
  // the cache.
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

}  // namespace

bool column_strips_available() { return machine_has_strips(); }

int draw_column_strips(unsigned char* left, bool top_down, int count, const Piece** rest_list) {
  if (!machine_has_strips()) {
    *rest_list = face_plan.pieces;
    return count;
  }
  return draw_strips(left, top_down, count, rest_list);
}

#else

bool column_strips_available() { return false; }

int draw_column_strips(unsigned char*, bool, int count, const Piece** rest_list) {
  *rest_list = face_plan.pieces;
  return count;
}

#endif
