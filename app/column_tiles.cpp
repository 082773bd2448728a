// Columns in tiles of 64 screen columns, 64 rows at a time, on x86-64 machines with AVX-512 BW,
// VL and VBMI (chosen at run time); elsewhere there are none and the other column paths draw
// everything.
//
// A column's 64 rows read at most 128 neighbouring texels of the image copied by columns (any
// rows of an image at most 128 rows tall; for a taller image, steps of at most two texel rows a
// row), so they are one byte permute of two 64-byte loads. Row k of a block starting at H takes
// texel (f + k F) >> 16 of those from H >> 16 on, f being the fraction of H: that is
// (k F >> 16) + 1 where the low 16 bits of k F exceed 65535 - f, else k F >> 16. Both parts are
// a column's own for all its blocks; only the comparison with f is made per block. The drawn
// rows keep H below b x 65536, so each is the texel the column loop would take there.
//
// Each column's blocks are laid down first; 16 rows of the 64 columns are then gathered and
// transposed within each 128-bit lane into 16 screen rows of 64 bytes, each stored under the
// mask of the columns that draw it, so no other byte of the screen is touched.
#include "app/column_tiles.h"

#include "app/tiles.h"

#if defined(__x86_64__)

#include <algorithm>

namespace {

constexpr int BLOCKS = (VIEW_HEIGHT + 63) / 64 + 1;

// What the tiles leave of the pieces, in column order.
Piece rest_pieces[2 * VIEW_WIDTH];

// One pass over a tile: column j, where bit j of `drawn` is set, draws the piece
// face_plan.pieces[piece[j]].
struct TilePass {
  uint64_t drawn;
  short piece[TILE];
};
TilePass passes[2];

// A column of a pass: rows top .. end - 1, H at row top, the step F.
struct TileColumn {
  int top, end;
  uint32_t H, F;
  const unsigned char* texels;
};

// Block m of column j, rows first + 64 m on.
alignas(64) __m512i column_blocks[BLOCKS][TILE];

// The longest step whose 64 rows stay within 128 texels from any starting fraction:
// 65535 + 63 F < 128 x 65536.
constexpr uint32_t LONGEST_STEP = (127u * 65536u - 65535u) / 63u;

bool fits(uint32_t F, int64_t b) { return b <= 128 || F <= LONGEST_STEP; }

// The offsets of a block's 64 texels from the one at H, given the two parts of k F.
TILE_TARGET inline __m512i texel_offsets(__m512i whole, __m512i low0, __m512i low1, __m512i one,
                                         uint32_t H) {
  const __m512i not_f = _mm512_set1_epi16(static_cast<short>(~H & 0xFFFF));
  const __mmask64 carry =
      _mm512_kunpackd(_mm512_cmpgt_epu16_mask(low1, not_f), _mm512_cmpgt_epu16_mask(low0, not_f));
  return _mm512_mask_add_epi8(whole, carry, whole, one);
}

// k F for k = 0 .. 63, the two parts the texel offsets are made of: byte 2 (offsets are below
// 128, so bits 16 to 23 hold them, modulo 256) and the low 16 bits. Neighbouring columns often
// share their step, and so these.
struct Steps {
  uint32_t F;
  __m512i whole, low0, low1;
};

TILE_TARGET inline void make_steps(uint32_t F, Steps* steps) {
  steps->F = F;
  const __m512i Fv = _mm512_set1_epi32(static_cast<int>(F));
  const __m512i F16 = _mm512_slli_epi32(Fv, 4);
  const __m512i s0 = _mm512_mullo_epi32(
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), Fv);
  const __m512i s1 = _mm512_add_epi32(s0, F16);
  const __m512i s2 = _mm512_add_epi32(s1, F16);
  const __m512i s3 = _mm512_add_epi32(s2, F16);
  const __m512i byte2 = _mm512_set_epi8(
      126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86, 82, 78, 74, 70, 66, 62, 58, 54, 50, 46, 42,
      38, 34, 30, 26, 22, 18, 14, 10, 6, 2, 126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86, 82,
      78, 74, 70, 66, 62, 58, 54, 50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2);
  const __m512i word0 =
      _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                       24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  steps->whole =
      _mm512_mask_blend_epi8(0xFFFFFFFF00000000ull, _mm512_permutex2var_epi8(s0, byte2, s1),
                             _mm512_permutex2var_epi8(s2, byte2, s3));
  steps->low0 = _mm512_permutex2var_epi16(s0, word0, s1);
  steps->low1 = _mm512_permutex2var_epi16(s2, word0, s3);
}

// Lays down every block of column j.
TILE_TARGET inline void lay_column(const TileColumn& t, int j, int first, const Steps& steps) {
  const uint32_t F = t.F;
  const int top = t.top;
  const __m512i whole = steps.whole, low0 = steps.low0, low1 = steps.low1;
  const __m512i one = _mm512_set1_epi8(1);
  const unsigned char* texels = t.texels;

  int m = (top - first) >> 6;
  const int last_block = (t.end - 1 - first) >> 6;
  // H at the block's first row; it wraps where the column starts further down the block.
  uint32_t H = t.H - static_cast<uint32_t>(top - (first + 64 * m)) * F;
  if (top > first + 64 * m) {
    // The column starts inside the block: the texels are loaded from its first row on, so the
    // offsets are counted from there (modulo 256 for the rows above, which are not stored).
    const uint32_t below = (t.H >> 16) - (H >> 16);
    const __m512i offsets = _mm512_sub_epi8(texel_offsets(whole, low0, low1, one, H),
                                            _mm512_set1_epi8(static_cast<char>(below)));
    const unsigned char* source = texels + (t.H >> 16);
    column_blocks[m][j] = _mm512_permutex2var_epi8(_mm512_loadu_si512(source), offsets,
                                                   _mm512_loadu_si512(source + 64));
    ++m;
    H += 64 * F;
  }
  for (; m <= last_block; ++m, H += 64 * F) {
    const unsigned char* source = texels + (H >> 16);
    const __m512i offsets = texel_offsets(whole, low0, low1, one, H);
    column_blocks[m][j] = _mm512_permutex2var_epi8(_mm512_loadu_si512(source), offsets,
                                                   _mm512_loadu_si512(source + 64));
  }
}

// Lanes L of the result: lane `lane` of column_blocks[m][16 L + j].
template <int lane>
TILE_TARGET inline __m512i gather_lanes(const __m512i* blocks, int j) {
  const __m128i* p = reinterpret_cast<const __m128i*>(blocks);
  __m512i z = _mm512_castsi128_si512(_mm_load_si128(p + 4 * j + lane));
  z = _mm512_inserti32x4(z, _mm_load_si128(p + 4 * (16 + j) + lane), 1);
  z = _mm512_inserti32x4(z, _mm_load_si128(p + 4 * (32 + j) + lane), 2);
  z = _mm512_inserti32x4(z, _mm_load_si128(p + 4 * (48 + j) + lane), 3);
  return z;
}

// Eight vectors of 16 rows per 128-bit lane into t[r]: rows 2r and 2r + 1 of the eight, eight
// bytes each, lane by lane.
TILE_TARGET inline void transpose_eight(const __m512i* c, __m512i* t) {
  __m512i a[8], b[8];
#pragma GCC unroll 16
  for (int m = 0; m < 4; ++m) {
    a[2 * m] = _mm512_unpacklo_epi8(c[2 * m], c[2 * m + 1]);      // rows 0-7
    a[2 * m + 1] = _mm512_unpackhi_epi8(c[2 * m], c[2 * m + 1]);  // rows 8-15
  }
#pragma GCC unroll 16
  for (int q = 0; q < 2; ++q) {  // columns 4q .. 4q + 3, rows 0-3, 4-7, 8-11, 12-15
    b[4 * q] = _mm512_unpacklo_epi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 1] = _mm512_unpackhi_epi16(a[4 * q], a[4 * q + 2]);
    b[4 * q + 2] = _mm512_unpacklo_epi16(a[4 * q + 1], a[4 * q + 3]);
    b[4 * q + 3] = _mm512_unpackhi_epi16(a[4 * q + 1], a[4 * q + 3]);
  }
#pragma GCC unroll 16
  for (int g = 0; g < 4; ++g) {
    t[2 * g] = _mm512_unpacklo_epi32(b[g], b[4 + g]);
    t[2 * g + 1] = _mm512_unpackhi_epi32(b[g], b[4 + g]);
  }
}

// What a tile's rows are stored under: the columns that draw anything, the rows all of those
// draw, and, per block, each column's first and end row counted from the block's first row
// (clamped to 0 .. 64).
struct RowMasks {
  __mmask64 active;
  int full_top, full_end;
  __m512i top, end;
};

// Rows lane x 16 + q (q = 0 .. 15, as far as `count` rows) of the block whose first row is at
// `at`.
template <int lane>
TILE_TARGET inline void store_rows(const __m512i* blocks, unsigned char* at, ptrdiff_t pitch,
                                   int y0, int count, const RowMasks& masks) {
  __m512i z[16];
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) z[j] = gather_lanes<lane>(blocks, j);
  __m512i left_half[8], right_half[8], rows[16];
  transpose_eight(z, left_half);
  transpose_eight(z + 8, right_half);
#pragma GCC unroll 16
  for (int r = 0; r < 8; ++r) {
    rows[2 * r] = _mm512_unpacklo_epi64(left_half[r], right_half[r]);
    rows[2 * r + 1] = _mm512_unpackhi_epi64(left_half[r], right_half[r]);
  }
  const int y = y0 + 16 * lane;
  at += 16 * lane * pitch;
  count -= 16 * lane;
  if (count >= 16 && y >= masks.full_top && y + 16 <= masks.full_end) {
    if (masks.active == ~0ull) {
#pragma GCC unroll 16
      for (int q = 0; q < 16; ++q, at += pitch) _mm512_storeu_si512(at, rows[q]);
    } else {
#pragma GCC unroll 16
      for (int q = 0; q < 16; ++q, at += pitch) _mm512_mask_storeu_epi8(at, masks.active, rows[q]);
    }
    return;
  }
  __m512i Q = _mm512_set1_epi8(static_cast<char>(16 * lane));
  const __m512i one = _mm512_set1_epi8(1);
#pragma GCC unroll 16
  for (int q = 0; q < 16; ++q, at += pitch, Q = _mm512_add_epi8(Q, one)) {
    if (q >= count) return;
    const __mmask64 drawn =
        _mm512_mask_cmpgt_epu8_mask(_mm512_cmple_epu8_mask(masks.top, Q), masks.end, Q);
    _mm512_mask_storeu_epi8(at, drawn, rows[q]);
  }
}

TILE_TARGET void draw_pass(const TilePass& t, unsigned char* row0, ptrdiff_t pitch) {
  int first = VIEW_BOTTOM + 1, last = VIEW_TOP;
  RowMasks masks = {0, VIEW_TOP, VIEW_BOTTOM + 1, {}, {}};
  alignas(64) short tops[TILE] = {}, ends[TILE] = {};
  TileColumn columns[TILE];
  for (uint64_t drawn = t.drawn; drawn != 0; drawn &= drawn - 1) {
    const int j = __builtin_ctzll(drawn);
    const Piece& piece = face_plan.pieces[t.piece[j]];
    const ColumnPlan p = planned_column(piece.n);
    TileColumn& c = columns[j];
    c = {piece.top, piece.bottom, p.H + static_cast<uint32_t>(piece.top - p.top) * p.F, p.F,
         p.texels};
    tops[j] = static_cast<short>(c.top);
    ends[j] = static_cast<short>(c.end);
    masks.active |= 1ull << j;
    first = std::min(first, c.top);
    last = std::max(last, c.end);
    masks.full_top = std::max(masks.full_top, c.top);
    masks.full_end = std::min(masks.full_end, c.end);
  }
  if (first >= last) return;
  view_hook_simd_rows(last - first);
  Steps steps;
  make_steps(columns[__builtin_ctzll(masks.active)].F, &steps);
  for (uint64_t drawn = masks.active; drawn != 0; drawn &= drawn - 1) {
    const int j = __builtin_ctzll(drawn);
    if (columns[j].F != steps.F) make_steps(columns[j].F, &steps);
    lay_column(columns[j], j, first, steps);
  }

  const __m512i tops0 = _mm512_load_si512(tops), tops1 = _mm512_load_si512(tops + 32);
  const __m512i ends0 = _mm512_load_si512(ends), ends1 = _mm512_load_si512(ends + 32);
  unsigned char* at = row0 + first * pitch;
  for (int y0 = first, m = 0; y0 < last; y0 += 64, ++m, at += 64 * pitch) {
    const __m512i y = _mm512_set1_epi16(static_cast<short>(y0));
    masks.top = relative_rows(tops0, tops1, y);
    masks.end = relative_rows(ends0, ends1, y);
    const int count = last - y0;
    store_rows<0>(column_blocks[m], at, pitch, y0, count, masks);
    if (count > 16) store_rows<1>(column_blocks[m], at, pitch, y0, count, masks);
    if (count > 32) store_rows<2>(column_blocks[m], at, pitch, y0, count, masks);
    if (count > 48) store_rows<3>(column_blocks[m], at, pitch, y0, count, masks);
  }
}

}  // namespace

bool column_tiles_available() { return machine_has_tiles(); }

int draw_column_tiles(unsigned char* left, int first_column, bool top_down, int count, int64_t b,
                      const Piece** rest_list) {
  const Piece* pieces = face_plan.pieces;
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  unsigned char* row0 = row_address(left - first_column, top_down, 0);
  const int origin = tile_origin(row0);
  int rest = 0;
  int k = 0;
  while (k < count) {
    const int x0 = tile_of(first_column + pieces[k].n, origin);
    const int n_end = x0 + TILE - first_column;
    // A column's first piece goes into the first pass, a second one (below a nearer face)
    // into the second.
    uint64_t first_pieces = 0, second_pieces = 0;
    for (; k < count && pieces[k].n < n_end; ++k) {
      const Piece& piece = pieces[k];
      if (b > 128 && !fits(face_plan.F[piece.n], b)) {
        rest_pieces[rest++] = piece;
        continue;
      }
      const int j = first_column + piece.n - x0;
      const uint64_t bit = 1ull << j;
      if ((first_pieces & bit) == 0) {
        first_pieces |= bit;
        passes[0].piece[j] = static_cast<short>(k);
      } else {
        second_pieces |= bit;
        passes[1].piece[j] = static_cast<short>(k);
      }
    }
    passes[0].drawn = first_pieces;
    passes[1].drawn = second_pieces;
    draw_pass(passes[0], row0 + x0, pitch);
    if (passes[1].drawn != 0) draw_pass(passes[1], row0 + x0, pitch);
  }
  *rest_list = rest_pieces;
  return rest;
}

#else

bool column_tiles_available() { return false; }

int draw_column_tiles(unsigned char*, int, bool, int count, int64_t, const Piece** rest_list) {
  *rest_list = face_plan.pieces;
  return count;
}

#endif
