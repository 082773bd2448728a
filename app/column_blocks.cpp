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

#include "app/view_hooks.h"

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
  const __m128i k0 =
      _mm_setr_epi32(0, static_cast<int>(F), static_cast<int>(2 * F), static_cast<int>(3 * F));
  const __m128i k4 = _mm_add_epi32(k0, F4), k8 = _mm_add_epi32(k4, F4), k12 = _mm_add_epi32(k8, F4);
  steps->whole = _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(k0, 16), _mm_srli_epi32(k4, 16)),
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
  // A group of fewer than 16 columns (`columns` of them): the bytes of the columns past it
  // keep what they hold; `drawn` marks the group's own.
  bool narrow;
  int columns;
  __m128i drawn;
};
BlockGroup groups[VIEW_WIDTH / MOST_NARROW + 1];

// A group's columns in blocks of 16 rows: block m of column j holds rows y + 16 m .. y + 16 m
// + 15, a byte a row.
constexpr int BLOCKS = (VIEW_HEIGHT + 15) / 16 + 1;
__m128i blocks[BLOCKS][16];

// In a magnified column (F below 1.0) 16 rows read at most 16 neighbouring texels of the image
// copied by columns, so each column's 16 pixels of a block are one byte shuffle of one 16-byte
// load: texel ((H + k F) >> 16) - (H >> 16) of those at H >> 16 for row k. The drawn rows keep
// H below b x 65536, so none of those sums wraps and each is the H the column loop would have
// there. Lays down every block of column j that holds any of its rows. Where the column starts
// inside a block the texels are loaded from its first row (H above a column's first row is no
// texture row at all), the offsets then counted from there (modulo 256 for the rows above,
// which are not stored).
BLOCK_TARGET void lay_column(const BlockGroup& g, int j) {
  const uint32_t F = g.F[j];
  const int top = g.top[j];
  const int first_block = (top - g.y) >> 4, last_block = (g.bottom[j] - 1 - g.y) >> 4;
  uint32_t H = g.H[j] + static_cast<uint32_t>(16 * first_block) * F;
  const Steps& steps = g.steps[j];
  const unsigned char* texels = g.texels[j];
  for (int m = first_block; m <= last_block; ++m, H += 16 * F) {
    // 65535 - f, less 0x8000, in every word.
    const __m128i not_f = _mm_set1_epi16(static_cast<short>((H & 0xFFFF) ^ 0x7FFF));
    const __m128i carry =
        _mm_packs_epi16(_mm_cmpgt_epi16(steps.low0, not_f), _mm_cmpgt_epi16(steps.low1, not_f));
    __m128i index = _mm_sub_epi8(steps.whole, carry);
    uint32_t first = H >> 16;
    const int r = g.y + 16 * m;
    if (top > r) {
      const uint32_t from = (H + static_cast<uint32_t>(top - r) * F) >> 16;
      index = _mm_sub_epi8(index, _mm_set1_epi8(static_cast<char>(from - first)));
      first = from;
    }
    const unsigned char* source = texels + first;
#if defined(__wasm_simd128__)
    // Two windows of 16 texels: a lookup gives 0 for offsets past its window.
    blocks[m][j] = wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(source), index),
                                wasm_i8x16_swizzle(wasm_v128_load(source + 16),
                                                   wasm_i8x16_sub(index, wasm_i8x16_splat(16))));
#else
    blocks[m][j] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), index);
#endif
  }
}

// Eight columns of a block: t[r] holds their rows 2r and 2r + 1, eight bytes each.
BLOCK_TARGET inline void transpose_half(const __m128i* c, __m128i* t) {
  // Pairs of columns by row, then fours, then all eight.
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

// How a row of a block goes to the screen: whole, with the bytes past a narrow group kept, or
// merged where columns start or end (the pixels no column of the group draws there stored
// back unchanged).
enum class Store { whole, narrow, merged };

// The rows of a block, as far as `stored`, each 16 bytes at out + row x pitch.
template <Store how>
BLOCK_TARGET __attribute__((always_inline)) inline void store_rows(
    const __m128i* left_half, const __m128i* right_half, unsigned char* out, ptrdiff_t pitch,
    int stored, __m128i own, __m128i tops, __m128i bottoms) {
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) {
    if (r >= stored) return;
    const __m128i row = (r & 1) == 0 ? _mm_unpacklo_epi64(left_half[r / 2], right_half[r / 2])
                                     : _mm_unpackhi_epi64(left_half[r / 2], right_half[r / 2]);
    __m128i* at = reinterpret_cast<__m128i*>(out + r * pitch);
    __m128i drawn;
    if (how == Store::whole) {
      _mm_storeu_si128(at, row);
      continue;
    } else if (how == Store::narrow) {
      drawn = own;
    } else {
      drawn = _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r + 1)), tops),
                            _mm_cmpgt_epi8(bottoms, _mm_set1_epi8(static_cast<char>(r))));
    }
    _mm_storeu_si128(
        at, _mm_or_si128(_mm_and_si128(drawn, row), _mm_andnot_si128(drawn, _mm_loadu_si128(at))));
  }
}

// The group's rows from its blocks.
BLOCK_TARGET void store_blocks(const BlockGroup& g, ptrdiff_t pitch) {
  unsigned char* out = g.out;
  const __m128i none = _mm_setzero_si128();
  for (int m = 0, y = g.y; 16 * m < g.rows; ++m, y += 16, out += 16 * pitch) {
    __m128i left_half[8], right_half[8];
    transpose_half(blocks[m], left_half);
    transpose_half(blocks[m] + 8, right_half);
    const int stored = g.rows - 16 * m < 16 ? g.rows - 16 * m : 16;
    if (y >= g.full_top && y + stored <= g.full_bottom) {
      if (g.narrow) {
        store_rows<Store::narrow>(left_half, right_half, out, pitch, stored, g.drawn, none, none);
      } else {
        store_rows<Store::whole>(left_half, right_half, out, pitch, stored, none, none, none);
      }
      continue;
    }
    // Column j's rows of this block are top[j] - y .. bottom[j] - y - 1 (saturated to bytes).
    const __m128i y16 = _mm_set1_epi16(static_cast<short>(y));
    const __m128i tops =
        _mm_packs_epi16(_mm_sub_epi16(g.tops[0], y16), _mm_sub_epi16(g.tops[1], y16));
    const __m128i bottoms =
        _mm_packs_epi16(_mm_sub_epi16(g.bottoms[0], y16), _mm_sub_epi16(g.bottoms[1], y16));
    store_rows<Store::merged>(left_half, right_half, out, pitch, stored, none, tops, bottoms);
  }
}

}  // namespace

bool column_blocks_available() { return has_ssse3; }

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
    alignas(16) unsigned char drawn[16];
    for (int i = 0; i < 16; ++i) {
      drawn[i] = i < j ? 0xFF : 0;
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
    g.columns = j;
    g.drawn = _mm_load_si128(reinterpret_cast<const __m128i*>(drawn));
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
    view_hook_simd_rows(g.rows);
    k += j;
  }
  // Each group's columns laid down, then its rows stored.
  for (int n = 0; n < group_count; ++n) {
    for (int j = 0; j < groups[n].columns; ++j) lay_column(groups[n], j);
    store_blocks(groups[n], pitch);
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
