// Blocks of 16 x 16 pixels of magnified columns by byte shuffles and a transpose, on x86-64
// machines with SSSE3 (chosen at run time) and in the WebAssembly build with SIMD, whose
// compiler turns these instructions into its own (chosen at compile time); 64-bit ARM has its
// own (column_blocks_neon.cpp); elsewhere there are none and the column loop draws everything. A block where a column starts or ends stores the bytes it does not draw back as
// they were.
#include "app/column_blocks.h"

#if defined(__x86_64__) || (defined(__wasm_simd128__) && defined(__SSSE3__))

#include <tmmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cstdint>

#include "app/views_testing.h"

namespace {

#if defined(__x86_64__)
const bool has_ssse3 = __builtin_cpu_supports("ssse3");
#define BLOCK_TARGET __attribute__((target("ssse3")))
#else
const bool has_ssse3 = true;
#define BLOCK_TARGET
#endif

// The longest step a block takes: below 1.0, 16 rows read at most 16 neighbouring texels, one
// 16-byte load; in the WebAssembly build two loads take up to 32 texels, so steps up to the
// one whose 16 rows stay within them from any fraction (65535 + 15 F < 32 x 65536).
#if defined(__wasm_simd128__)
constexpr uint32_t LONGEST_STEP = (32u * 65536u - 65536u) / 15u;
#else
constexpr uint32_t LONGEST_STEP = 65535;
#endif

// The fewest neighbouring columns that make a group; fewer are left to the column loop.
constexpr int MOST_NARROW = 4;

// What the blocks leave of the pieces, in column order.
Piece rest_pieces[4 * VIEW_WIDTH];

// k F for k = 0 .. 15 in the two parts a block's texel offsets are made of: the whole texel
// rows (bytes) and the fractions (16 bits, less 0x8000, so that a signed comparison orders
// them as unsigned). Row k of a block starting at H takes texel
// whole[k] + (fraction[k] > 65535 - (H & 0xFFFF)) from H >> 16 on. Neighbouring columns often
// share their step, and so these.
struct Steps {
  __m128i whole, low0, low1;  // low0: k = 0 .. 7, low1: k = 8 .. 15
};

BLOCK_TARGET inline void make_steps(uint32_t F, Steps* steps) {
  const __m128i F4 = _mm_set1_epi32(static_cast<int>(4 * F));
  const __m128i k0 = _mm_setr_epi32(0, static_cast<int>(F), static_cast<int>(2 * F),
                                    static_cast<int>(3 * F));
  const __m128i k4 = _mm_add_epi32(k0, F4), k8 = _mm_add_epi32(k4, F4), k12 = _mm_add_epi32(k8, F4);
  steps->whole = _mm_packus_epi16(
      _mm_packs_epi32(_mm_srli_epi32(k0, 16), _mm_srli_epi32(k4, 16)),
      _mm_packs_epi32(_mm_srli_epi32(k8, 16), _mm_srli_epi32(k12, 16)));
  const __m128i low_bits = _mm_set1_epi32(0xFFFF), half = _mm_set1_epi32(0x8000);
  auto low = [&](__m128i v) { return _mm_sub_epi32(_mm_and_si128(v, low_bits), half); };
  steps->low0 = _mm_packs_epi32(low(k0), low(k4));
  steps->low1 = _mm_packs_epi32(low(k8), low(k12));
}

// 16 neighbouring columns, each drawing rows top[j] .. bottom[j] - 1, with rows left to draw
// from row y (at `out`) down; H[j] is H at row y (modulo 2^32 for a column that starts further
// down). Between full_top and full_bottom every column draws every row.
struct BlockGroup {
  Steps steps[16];
  __m128i tops[2], bottoms[2];  // top[j] and bottom[j], 16 bits each
  const unsigned char* texels[16];
  int top[16], bottom[16];
  uint32_t H[16], F[16];
  unsigned char* out;
  int y, rows, full_top, full_bottom;
  // A group of fewer than 16 columns: the bytes of the columns past it keep what they hold.
  bool narrow;
  __m128i keep;
};
BlockGroup groups[VIEW_WIDTH / MOST_NARROW + 1];

// In a magnified column (F below 1.0) 16 rows read at most 16 neighbouring texels of the image
// copied by columns, so each column's 16 pixels are one byte shuffle of one 16-byte load:
// texel ((H + k F) >> 16) - (H >> 16) of those at H >> 16 for row k. The drawn rows keep H
// below b x 65536, so none of those sums wraps and each is the H the column loop would have
// there. The 16 columns are then turned into 16 rows of 16 bytes; a last block of fewer rows
// stores only those (what it computes for the rows below is never used).
// Eight of the columns from j0 on, 16 rows each: t[r] holds their rows 2r and 2r + 1, eight
// bytes each. Half a block at a time keeps everything in registers. start[j], when given, is H
// at the first row column j draws in the block (0 when it draws none): the texels are loaded
// from there, since H above a column's first row is no texture row at all, and the offsets
// are counted from there (modulo 256 for the rows above, which are not stored). Moves the
// group's H on by 16 rows.
template <int j0>
BLOCK_TARGET __attribute__((always_inline)) inline void shuffle_half(__m128i* t, BlockGroup* g,
                                                                    const uint32_t* start) {
  __m128i c[8];
#pragma GCC unroll 16
  for (int j = 0; j < 8; ++j) {
    const int k = j0 + j;
    const uint32_t H = g->H[k];
    g->H[k] = H + 16 * g->F[k];
    // 65535 - f, less 0x8000, in every word.
    const __m128i not_f = _mm_set1_epi16(static_cast<short>((H & 0xFFFF) ^ 0x7FFF));
    const Steps& steps = g->steps[k];
    const __m128i carry = _mm_packs_epi16(_mm_cmpgt_epi16(steps.low0, not_f),
                                          _mm_cmpgt_epi16(steps.low1, not_f));
    __m128i index = _mm_sub_epi8(steps.whole, carry);
    uint32_t first = H >> 16;
    if (start != nullptr) {
      const uint32_t from = start[k] >> 16;
      index = _mm_sub_epi8(index, _mm_set1_epi8(static_cast<char>(from - first)));
      first = from;
    }
    const unsigned char* source = g->texels[k] + first;
#if defined(__wasm_simd128__)
    // Two windows of 16 texels: a lookup gives 0 for offsets past its window.
    c[j] = wasm_v128_or(
        wasm_i8x16_swizzle(wasm_v128_load(source), index),
        wasm_i8x16_swizzle(wasm_v128_load(source + 16), wasm_i8x16_sub(index, wasm_i8x16_splat(16))));
#else
    c[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), index);
#endif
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


// Up to `most` (a multiple of 16) of the group's rows. A block where some column starts or
// ends stores each row merged with what the screen holds: the pixels no column of the group
// draws there are stored back unchanged.
BLOCK_TARGET void shuffle_blocks(BlockGroup* g, ptrdiff_t pitch, int most) {
  int rows = g->rows < most ? g->rows : most;
  g->rows -= rows;
  unsigned char* out = g->out;
  for (; rows > 0; rows -= 16, out += 16 * pitch, g->y += 16) {
    __m128i left_half[8], right_half[8];
    const int stored = rows < 16 ? rows : 16;
    if (g->y >= g->full_top && g->y + stored <= g->full_bottom) {
      shuffle_half<0>(left_half, g, nullptr);
      shuffle_half<8>(right_half, g, nullptr);
      if (g->narrow) {
        for (int r = 0; r < stored; ++r) {
          const __m128i row = (r & 1) == 0 ? _mm_unpacklo_epi64(left_half[r / 2], right_half[r / 2])
                                           : _mm_unpackhi_epi64(left_half[r / 2], right_half[r / 2]);
          __m128i* at = reinterpret_cast<__m128i*>(out + r * pitch);
          _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(g->keep, _mm_loadu_si128(at)),
                                            _mm_andnot_si128(g->keep, row)));
        }
        continue;
      }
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
                     ? g->H[j] + static_cast<uint32_t>(first) * g->F[j]
                     : 0;
    }
    shuffle_half<0>(left_half, g, start);
    shuffle_half<8>(right_half, g, start);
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
    BlockGroup& g = groups[group_count++];
    int top = VIEW_BOTTOM + 1, bottom = VIEW_TOP, full_top = VIEW_TOP,
        full_bottom = VIEW_BOTTOM + 1;
    // Columns past a narrow group draw no rows and read the group's first texel.
    alignas(16) short tops[16], bottoms[16];
    alignas(16) unsigned char keep[16];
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
    }
    g.narrow = j < 16;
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
      g.H[i] = H;
      g.top[i] = tops[i];
      g.bottom[i] = bottoms[i];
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
