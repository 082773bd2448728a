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

#include "app/view_hooks.h"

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

// 16 neighbouring columns, each drawing rows top[j] .. bottom[j] - 1, over rows y .. y + rows - 1
// (at `out` on); H[j] is H at row y (modulo 2^32 for a column that starts further down).
// Between full_top and full_bottom every column draws every row. wide: some column steps a
// texel row or more a row. columns: how many of the 16 are the group's (narrow: fewer).
struct StripGroup {
  Steps steps[16];
  __m128i tops[2], bottoms[2];  // top[j] and bottom[j], 16 bits each
  const unsigned char* texels[16];
  int top[16], bottom[16];
  uint32_t H[16], F[16];
  unsigned char* out;
  int y, rows, full_top, full_bottom, columns;
  bool wide;
  // A group of fewer than 16 columns: the bytes of the columns past it keep what they hold.
  bool narrow;
  __m128i keep;
};
StripGroup groups[VIEW_WIDTH / MOST_NARROW + 1];

// A group's columns in pairs of blocks of 16 rows: pair p of column j holds rows
// y + 32 p .. y + 32 p + 15 in lane 0 and the 16 after them in lane 1, a byte a row.
constexpr int PAIRS = (VIEW_HEIGHT + 31) / 32 + 1;
__m256i pairs[PAIRS][16];

STRIP_TARGET inline __m256i two_loads(const unsigned char* low_lane, const unsigned char* high_lane) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low_lane))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_lane)), 1);
}

// Where a lane of 16 rows from row r on loads its texels: from H at r, or, where column j
// starts inside the lane, from H at its first row (H above a column's first row is no
// texture row at all), the offsets then counted from there (modulo 256 for the rows above,
// which are not stored); a lane wholly above the column loads from its first texel.
inline uint32_t lane_source(const StripGroup& g, int j, int r, uint32_t H, uint32_t* adjust) {
  *adjust = 0;
  const int top = g.top[j];
  if (top <= r) return H >> 16;
  if (top >= r + 16) return 0;
  const uint32_t from = (H + static_cast<uint32_t>(top - r) * g.F[j]) >> 16;
  *adjust = from - (H >> 16);
  return from;
}

// Lays down every pair of blocks of column j that holds any of its rows.
template <bool wide>
STRIP_TARGET void lay_column(const StripGroup& g, int j) {
  const __m256i repeat_word0 = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                                0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
  const __m256i not_and_sign = _mm256_set1_epi16(0x7FFF);
  const uint32_t F = g.F[j];
  const int first_pair = (g.top[j] - g.y) >> 5, last_pair = (g.bottom[j] - 1 - g.y) >> 5;
  uint32_t H = g.H[j] + static_cast<uint32_t>(32 * first_pair) * F;
  __m256i fraction = _mm256_setr_epi32(static_cast<int>(H), 0, 0, 0,
                                       static_cast<int>(H + 16 * F), 0, 0, 0);
  const __m256i step32 = _mm256_set1_epi32(static_cast<int>(32 * F));
  const Steps& steps = g.steps[j];
  const __m256i whole = _mm256_broadcastsi128_si256(steps.whole);
  const __m256i low0 = _mm256_broadcastsi128_si256(steps.low0);
  const __m256i low1 = _mm256_broadcastsi128_si256(steps.low1);
  const unsigned char* texels = g.texels[j];
  for (int p = first_pair; p <= last_pair; ++p, H += 32 * F) {
    // 65535 - f, less 0x8000, in every word of each lane.
    const __m256i not_f =
        _mm256_xor_si256(_mm256_shuffle_epi8(fraction, repeat_word0), not_and_sign);
    fraction = _mm256_add_epi32(fraction, step32);
    const __m256i carry = _mm256_packs_epi16(_mm256_cmpgt_epi16(low0, not_f),
                                             _mm256_cmpgt_epi16(low1, not_f));
    __m256i index = _mm256_sub_epi8(whole, carry);
    const int r = g.y + 32 * p;
    uint32_t first0, first1;
    if (r >= g.top[j]) {
      first0 = H >> 16;
      first1 = (H + 16 * F) >> 16;
    } else {
      uint32_t adjust0, adjust1;
      first0 = lane_source(g, j, r, H, &adjust0);
      first1 = lane_source(g, j, r + 16, H + 16 * F, &adjust1);
      index = _mm256_sub_epi8(
          index, _mm256_inserti128_si256(
                     _mm256_castsi128_si256(_mm_set1_epi8(static_cast<char>(adjust0))),
                     _mm_set1_epi8(static_cast<char>(adjust1)), 1));
    }
    const unsigned char* low_lane = texels + first0;
    const unsigned char* high_lane = texels + first1;
    const __m256i near = _mm256_shuffle_epi8(two_loads(low_lane, high_lane), index);
    if (wide) {
      // Offsets 16 to 31 come from the next 16 texels; bit 4 of each offset chooses.
      const __m256i far = _mm256_shuffle_epi8(two_loads(low_lane + 16, high_lane + 16), index);
      pairs[p][j] = _mm256_blendv_epi8(near, far, _mm256_slli_epi16(index, 3));
    } else {
      pairs[p][j] = near;
    }
  }
}

// Eight columns of a pair of blocks, from column j0 on: t[r] holds their rows 2r and 2r + 1
// (lane 0) and 16 + 2r and 17 + 2r (lane 1), eight bytes each.
STRIP_TARGET inline void transpose_half(const __m256i* c, __m256i* t) {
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

// How a row of a pair of blocks goes to the screen: whole, with the bytes past a narrow group
// kept, or merged where columns start or end.
enum class Store { whole, narrow, merged };

// Row r of a pair of blocks, as far as `stored`, at out + r x pitch.
template <Store how>
STRIP_TARGET __attribute__((always_inline)) inline void put_row(
    int r, __m128i row, unsigned char* out, ptrdiff_t pitch, int stored, __m128i keep,
    __m128i tops, __m128i bottoms) {
  if (r >= stored) return;
  __m128i* at = reinterpret_cast<__m128i*>(out + r * pitch);
  if (how == Store::whole) {
    _mm_storeu_si128(at, row);
  } else if (how == Store::narrow) {
    _mm_storeu_si128(at, _mm_blendv_epi8(row, _mm_loadu_si128(at), keep));
  } else {
    const __m128i drawn =
        _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r + 1)), tops),
                      _mm_cmpgt_epi8(bottoms, _mm_set1_epi8(static_cast<char>(r))));
    _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), row, drawn));
  }
}

// The rows of a pair of blocks, as far as `stored`, each 16 bytes at out + row x pitch.
template <Store how>
STRIP_TARGET __attribute__((always_inline)) inline void store_rows(
    const __m256i* left_half, const __m256i* right_half, unsigned char* out, ptrdiff_t pitch,
    int stored, __m128i keep, __m128i tops, __m128i bottoms) {
#pragma GCC unroll 16
  for (int r = 0; r < 8; ++r) {
    const __m256i even = _mm256_unpacklo_epi64(left_half[r], right_half[r]);
    const __m256i odd = _mm256_unpackhi_epi64(left_half[r], right_half[r]);
    put_row<how>(2 * r, _mm256_castsi256_si128(even), out, pitch, stored, keep, tops, bottoms);
    put_row<how>(2 * r + 1, _mm256_castsi256_si128(odd), out, pitch, stored, keep, tops, bottoms);
    put_row<how>(16 + 2 * r, _mm256_extracti128_si256(even, 1), out, pitch, stored, keep, tops,
                 bottoms);
    put_row<how>(17 + 2 * r, _mm256_extracti128_si256(odd, 1), out, pitch, stored, keep, tops,
                 bottoms);
  }
}

// The group's rows from its pairs of blocks.
STRIP_TARGET void store_pairs(const StripGroup& g, ptrdiff_t pitch) {
  unsigned char* out = g.out;
  for (int p = 0, y = g.y; 32 * p < g.rows; ++p, y += 32, out += 32 * pitch) {
    __m256i left_half[8], right_half[8];
    transpose_half(pairs[p], left_half);
    transpose_half(pairs[p] + 8, right_half);
    const int stored = g.rows - 32 * p < 32 ? g.rows - 32 * p : 32;
    const __m128i none = _mm_setzero_si128();
    if (y >= g.full_top && y + stored <= g.full_bottom) {
      if (g.narrow) {
        store_rows<Store::narrow>(left_half, right_half, out, pitch, stored, g.keep, none, none);
      } else {
        store_rows<Store::whole>(left_half, right_half, out, pitch, stored, none, none, none);
      }
      continue;
    }
    // Column j's rows of this pair are top[j] - y .. bottom[j] - y - 1 (saturated to bytes).
    const __m128i y16 = _mm_set1_epi16(static_cast<short>(y));
    const __m128i tops =
        _mm_packs_epi16(_mm_sub_epi16(g.tops[0], y16), _mm_sub_epi16(g.tops[1], y16));
    const __m128i bottoms =
        _mm_packs_epi16(_mm_sub_epi16(g.bottoms[0], y16), _mm_sub_epi16(g.bottoms[1], y16));
    store_rows<Store::merged>(left_half, right_half, out, pitch, stored, none, tops, bottoms);
  }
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
    g.columns = j;
    g.keep = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
    for (int i = 0; i < 16; ++i) {
      const ColumnPlan p = planned_column(n0 + (i < j ? i : 0));
      // From the group's first row; above the column's own first row H is not used.
      const uint32_t H = i < j ? p.H + static_cast<uint32_t>(top - p.top) * p.F : 0;
      const uint32_t F = i < j ? p.F : 0;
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
    view_hook_simd_rows(g.rows);
    k += j;
  }
  // Each group's columns laid down, then its rows stored.
  for (int n = 0; n < group_count; ++n) {
    const StripGroup& g = groups[n];
    for (int j = 0; j < g.columns; ++j) {
      if (g.wide) {
        lay_column<true>(g, j);
      } else {
        lay_column<false>(g, j);
      }
    }
    store_pairs(g, pitch);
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
