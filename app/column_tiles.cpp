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

#if defined(__x86_64__)

// The compiler's AVX-512 intrinsics leave their unused pass-through operand undefined on purpose,
// which its uninitialized-value warnings report wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "app/views_testing.h"

#define TILE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

namespace {

const bool has_tiles = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                       __builtin_cpu_supports("avx512vl") &&
                       __builtin_cpu_supports("avx512vbmi");

constexpr int TILE = 64, BLOCKS = (VIEW_HEIGHT + 63) / 64 + 1;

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

// Tiles start at columns whose bytes begin a cache line (rows are 640 bytes apart, so every row
// has the same alignment): the columns x0 = origin + 64 k, for the screen whose row 0 is at
// `row0`. The tests move the origin to try every alignment.
int tile_origin(const unsigned char* row0) {
  return static_cast<int>((TILE - reinterpret_cast<uintptr_t>(row0) % TILE + view_testing.tile_shift) % TILE);
}

// The first column of the tile that holds column x.
int tile_of(int x, int origin) { return origin + ((x - origin + TILE) / TILE - 1) * TILE; }

// The longest step whose 64 rows stay within 128 texels from any starting fraction:
// 65535 + 63 F < 128 x 65536.
constexpr uint32_t LONGEST_STEP = (127u * 65536u - 65535u) / 63u;

bool fits(uint32_t F, int64_t b) { return b <= 128 || F <= LONGEST_STEP; }

// The offsets of a block's 64 texels from the one at H, given the two parts of k F.
TILE_TARGET inline __m512i texel_offsets(__m512i whole, __m512i low0, __m512i low1, __m512i one,
                                         uint32_t H) {
  const __m512i not_f = _mm512_set1_epi16(static_cast<short>(~H & 0xFFFF));
  const __mmask64 carry = _mm512_kunpackd(_mm512_cmpgt_epu16_mask(low1, not_f),
                                          _mm512_cmpgt_epu16_mask(low0, not_f));
  return _mm512_mask_add_epi8(whole, carry, whole, one);
}

// A column's rows relative to a block's first row y, clamped to 0 .. 64, as bytes.
TILE_TARGET inline __m512i relative_rows(__m512i a, __m512i b, __m512i y) {
  const __m512i zero = _mm512_setzero_si512(), rows64 = _mm512_set1_epi16(64);
  const __m512i low_bytes = _mm512_set_epi8(
      126, 124, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96, 94, 92, 90,
      88, 86, 84, 82, 80, 78, 76, 74, 72, 70, 68, 66, 64, 62, 60, 58, 56, 54, 52, 50, 48, 46, 44,
      42, 40, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  a = _mm512_min_epi16(_mm512_max_epi16(_mm512_sub_epi16(a, y), zero), rows64);
  b = _mm512_min_epi16(_mm512_max_epi16(_mm512_sub_epi16(b, y), zero), rows64);
  return _mm512_permutex2var_epi8(a, low_bytes, b);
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
      126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86, 82, 78, 74, 70, 66, 62, 58, 54, 50, 46,
      42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2, 126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86,
      82, 78, 74, 70, 66, 62, 58, 54, 50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2);
  const __m512i word0 = _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36,
                                         34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8,
                                         6, 4, 2, 0);
  steps->whole = _mm512_mask_blend_epi8(0xFFFFFFFF00000000ull,
                                        _mm512_permutex2var_epi8(s0, byte2, s1),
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
    column_blocks[m][j] =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(source), texel_offsets(whole, low0, low1, one, H),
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
  if (view_testing.simd_rows_hook != nullptr) view_testing.simd_rows_hook(last - first);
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

// Rows from .. to - 1 of the tile at `at` (row `from`) become `value` where `drawn` holds.
TILE_TARGET inline void fill_rows(unsigned char* at, ptrdiff_t pitch, int from, int to,
                                  __mmask64 drawn, __m512i value) {
  if (drawn == ~0ull) {
    for (int y = from; y < to; ++y, at += pitch) _mm512_storeu_si512(at, value);
  } else {
    for (int y = from; y < to; ++y, at += pitch) _mm512_mask_storeu_epi8(at, drawn, value);
  }
}

// The least and the greatest of the 64 shorts in a and b.
TILE_TARGET inline int least_of(__m512i a, __m512i b) {
  const __m512i m = _mm512_min_epi16(a, b);
  const __m256i h = _mm256_min_epi16(_mm512_castsi512_si256(m), _mm512_extracti64x4_epi64(m, 1));
  return _mm512_reduce_min_epi32(_mm512_cvtepi16_epi32(h));
}
TILE_TARGET inline int greatest_of(__m512i a, __m512i b) {
  const __m512i m = _mm512_max_epi16(a, b);
  const __m256i h = _mm256_max_epi16(_mm512_castsi512_si256(m), _mm512_extracti64x4_epi64(m, 1));
  return _mm512_reduce_max_epi32(_mm512_cvtepi16_epi32(h));
}

TILE_TARGET void fill_open_tiles(unsigned char* screen, bool top_down, const short* cover_top,
                                 const short* cover_bottom, unsigned char value) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  unsigned char* row0 = row_address(screen, top_down, 0);
  const __m512i fill = _mm512_set1_epi8(static_cast<char>(value));
  // The cover with a tile's width of columns on either side that nothing covers, so that every
  // tile reads its 64 columns whole.
  constexpr int padded = (TILE + VIEW_WIDTH + TILE + 31) / 32 * 32;
  alignas(64) short tops[padded], bottoms[padded];
  const __m512i open = _mm512_set1_epi16(VIEW_BOTTOM + 1), top_row = _mm512_set1_epi16(VIEW_TOP);
  for (int i = 0; i < padded; i += 32) {
    _mm512_store_si512(tops + i, open);
    _mm512_store_si512(bottoms + i, open);
  }
  std::memcpy(tops + TILE, cover_top, sizeof(short) * VIEW_WIDTH);
  std::memcpy(bottoms + TILE, cover_bottom, sizeof(short) * VIEW_WIDTH);
  for (int x0 = tile_of(VIEW_LEFT, tile_origin(row0)); x0 <= VIEW_RIGHT; x0 += TILE) {
    const int lo = std::max(x0, static_cast<int>(VIEW_LEFT)) - x0;
    const int hi = std::min(x0 + TILE - 1, static_cast<int>(VIEW_RIGHT)) - x0;
    const __mmask64 inside = (~0ull >> (63 - hi)) & (~0ull << lo);
    // Row y is open in column j when y < above[j] or y >= below[j]; a column that nothing
    // covers (those outside the viewport among them) has both past the last row.
    const short* t = tops + TILE + x0 - VIEW_LEFT;
    const short* b = bottoms + TILE + x0 - VIEW_LEFT;
    const __m512i t0 = _mm512_loadu_si512(t), t1 = _mm512_loadu_si512(t + 32);
    const __m512i b0 = _mm512_loadu_si512(b), b1 = _mm512_loadu_si512(b + 32);
    const __mmask32 empty0 = _mm512_cmpge_epi16_mask(t0, b0), empty1 = _mm512_cmpge_epi16_mask(t1, b1);
    const __m512i above0 = _mm512_mask_blend_epi16(empty0, t0, open);
    const __m512i above1 = _mm512_mask_blend_epi16(empty1, t1, open);
    const __m512i below0 = _mm512_mask_blend_epi16(empty0, b0, open);
    const __m512i below1 = _mm512_mask_blend_epi16(empty1, b1, open);
    // Columns outside the viewport count for neither the least nor the greatest.
    const __mmask32 in0 = static_cast<__mmask32>(inside), in1 = static_cast<__mmask32>(inside >> 32);
    const int min_above = least_of(above0, above1), min_below = least_of(below0, below1);
    const int max_above = greatest_of(_mm512_mask_blend_epi16(in0, top_row, above0),
                                      _mm512_mask_blend_epi16(in1, top_row, above1));
    const int max_below = greatest_of(_mm512_mask_blend_epi16(in0, top_row, below0),
                                      _mm512_mask_blend_epi16(in1, top_row, below1));
    // Between these rows the tile is wholly open, wholly covered or mixed throughout.
    int breaks[6] = {VIEW_TOP, min_above, max_above, min_below, max_below, VIEW_BOTTOM + 1};
    std::sort(breaks + 1, breaks + 5);
    for (int i = 0; i < 5; ++i) {
      const int from = std::max(breaks[i], static_cast<int>(VIEW_TOP));
      const int to = std::min(breaks[i + 1], static_cast<int>(VIEW_BOTTOM) + 1);
      if (from >= to) continue;
      unsigned char* at = row0 + x0 + from * pitch;
      if (from < min_above || from >= max_below) {
        fill_rows(at, pitch, from, to, inside, fill);
      } else if (from < max_above || from >= min_below) {
        // 64 rows at a time, each column's bounds counted from the first of them.
        const __m512i one = _mm512_set1_epi8(1);
        for (int y0 = from; y0 < to; y0 += 64) {
          const __m512i y = _mm512_set1_epi16(static_cast<short>(y0));
          const __m512i open_above = relative_rows(above0, above1, y);
          const __m512i open_below = relative_rows(below0, below1, y);
          __m512i Q = _mm512_setzero_si512();
          const int rows = std::min(64, to - y0);
          for (int q = 0; q < rows; ++q, at += pitch, Q = _mm512_add_epi8(Q, one)) {
            const __mmask64 open = _mm512_cmpgt_epu8_mask(open_above, Q) |
                                   _mm512_cmple_epu8_mask(open_below, Q);
            _mm512_mask_storeu_epi8(at, open & inside, fill);
          }
        }
      }
    }
  }
}

// The planned columns of a face parallel to the screen, row by row in tiles of 64 screen
// columns: every planned column has the same rows, so each screen row reads one texture row,
// and where a tile's texture columns lie within 128 bytes of that row, the tile's row is one
// permute of two loads of it (masked to the row, so nothing past the image is read). False,
// with nothing drawn, when some tile's texture columns spread wider.
TILE_TARGET bool draw_tiled_rows(unsigned char* left, int first_column, bool top_down,
                                 int columns, const unsigned char* pixels, int64_t a) {
  enum { MOST_TILES = SCREEN_WIDTH / TILE + 1 };
  const int* texture_column = face_plan.texture_column;
  unsigned char* row0 = row_address(left - first_column, top_down, 0);
  const int origin = tile_origin(row0);
  const int x_first = tile_of(first_column, origin);
  const int tiles = (tile_of(first_column + columns - 1, origin) - x_first) / TILE + 1;
  if (tiles > MOST_TILES) return false;
  // An image at most 128 wide is one window for every tile.
  const bool one_window = a <= 128;
  __m512i offsets[MOST_TILES];
  int window[MOST_TILES];
  __mmask64 drawn[MOST_TILES], low_bytes[MOST_TILES], high_bytes[MOST_TILES];
  for (int i = 0; i < tiles; ++i) {
    const int x0 = x_first + TILE * i;
    const int n0 = std::max(x0 - first_column, 0);
    const int n1 = std::min(x0 + TILE - first_column, columns);
    int least = texture_column[n0], most = texture_column[n0];
    for (int n = n0; n < n1; ++n) {
      least = std::min(least, texture_column[n]);
      most = std::max(most, texture_column[n]);
    }
    if (one_window) least = 0;
    if (most - least >= 128) return false;
    alignas(64) unsigned char bytes[TILE] = {};
    for (int n = n0; n < n1; ++n) {
      bytes[first_column + n - x0] = static_cast<unsigned char>(texture_column[n] - least);
    }
    offsets[i] = _mm512_load_si512(bytes);
    window[i] = least;
    const int lo = first_column + n0 - x0, hi = first_column + n1 - 1 - x0;
    drawn[i] = (~0ull >> (63 - hi)) & (~0ull << lo);
    const int64_t in_row = a - least;  // bytes of the texture row from the window on
    low_bytes[i] = in_row >= 64 ? ~0ull : ~0ull >> (64 - in_row);
    high_bytes[i] = in_row >= 128 ? ~0ull : in_row > 64 ? ~0ull >> (128 - in_row) : 0;
  }
  if (view_testing.simd_rows_hook != nullptr) {
    view_testing.simd_rows_hook(face_plan.bottom[0] - face_plan.top[0]);
  }
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  const ColumnPlan p = planned_column(0);
  unsigned char* at = row0 + p.top * pitch + x_first;
  uint32_t H = p.H;
  for (int y = p.top; y < p.bottom; ++y, H += p.F, at += pitch) {
    const unsigned char* row = pixels + a * (H >> 16);
    if (one_window) {
      const __m512i low = _mm512_maskz_loadu_epi8(low_bytes[0], row);
      const __m512i high = _mm512_maskz_loadu_epi8(high_bytes[0], high_bytes[0] != 0 ? row + 64 : row);
#pragma GCC unroll 10
      for (int i = 0; i < MOST_TILES; ++i) {
        if (i >= tiles) break;
        _mm512_mask_storeu_epi8(at + TILE * i, drawn[i],
                                _mm512_permutex2var_epi8(low, offsets[i], high));
      }
      continue;
    }
    for (int i = 0; i < tiles; ++i) {
      const unsigned char* source = row + window[i];
      const __m512i texels = _mm512_permutex2var_epi8(
          _mm512_maskz_loadu_epi8(low_bytes[i], source), offsets[i],
          _mm512_maskz_loadu_epi8(high_bytes[i], high_bytes[i] != 0 ? source + 64 : source));
      _mm512_mask_storeu_epi8(at + TILE * i, drawn[i], texels);
    }
  }
  return true;
}

}  // namespace

bool column_tiles_available() { return has_tiles; }

bool draw_rows_in_tiles(unsigned char* left, int first_column, bool top_down, int columns,
                        const unsigned char* pixels, int64_t a) {
  return has_tiles && draw_tiled_rows(left, first_column, top_down, columns, pixels, a);
}

bool fill_open_rows(unsigned char* screen, bool top_down, const short* cover_top,
                    const short* cover_bottom, unsigned char value) {
  if (!has_tiles) return false;
  fill_open_tiles(screen, top_down, cover_top, cover_bottom, value);
  return true;
}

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
    passes[0].drawn = passes[1].drawn = 0;
    for (; k < count && pieces[k].n < n_end; ++k) {
      const Piece& piece = pieces[k];
      if (b > 128 && !fits(face_plan.F[piece.n], b)) {
        rest_pieces[rest++] = piece;
        continue;
      }
      const int j = first_column + piece.n - x0;
      TilePass& t = passes[(passes[0].drawn >> j) & 1];
      t.drawn |= 1ull << j;
      t.piece[j] = static_cast<short>(k);
    }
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

bool draw_rows_in_tiles(unsigned char*, int, bool, int, const unsigned char*, int64_t) {
  return false;
}

bool fill_open_rows(unsigned char*, bool, const short*, const short*, unsigned char) {
  return false;
}

#endif
