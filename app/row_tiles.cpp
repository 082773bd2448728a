// Rows in tiles of 64 screen columns with AVX-512: the fill of what no face covers, 64 bytes of a
// row at a time (under the mask of the open columns where the cover's edges cross), and faces
// parallel to the screen, one byte permute per 64 columns of each screen row.
#include "app/row_tiles.h"

#include "app/tiles.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cstring>

#include "app/columns.h"

namespace {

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
    const __mmask32 empty0 = _mm512_cmpge_epi16_mask(t0, b0);
    const __mmask32 empty1 = _mm512_cmpge_epi16_mask(t1, b1);
    const __m512i above0 = _mm512_mask_blend_epi16(empty0, t0, open);
    const __m512i above1 = _mm512_mask_blend_epi16(empty1, t1, open);
    const __m512i below0 = _mm512_mask_blend_epi16(empty0, b0, open);
    const __m512i below1 = _mm512_mask_blend_epi16(empty1, b1, open);
    // Columns outside the viewport count for neither the least nor the greatest.
    const __mmask32 in0 = static_cast<__mmask32>(inside);
    const __mmask32 in1 = static_cast<__mmask32>(inside >> 32);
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
            const __mmask64 open =
                _mm512_cmpgt_epu8_mask(open_above, Q) | _mm512_cmple_epu8_mask(open_below, Q);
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
TILE_TARGET bool draw_tiled_rows(unsigned char* left, int first_column, bool top_down, int columns,
                                 const unsigned char* pixels, int64_t a) {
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
  view_hook_simd_rows(face_plan.bottom[0] - face_plan.top[0]);
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  const ColumnPlan p = planned_column(0);
  unsigned char* at = row0 + p.top * pitch + x_first;
  uint32_t H = p.H;
  for (int y = p.top; y < p.bottom; ++y, H += p.F, at += pitch) {
    const unsigned char* row = pixels + a * (H >> TEXTURE_SHIFT);
    if (one_window) {
      const __m512i low = _mm512_maskz_loadu_epi8(low_bytes[0], row);
      const __m512i high =
          _mm512_maskz_loadu_epi8(high_bytes[0], high_bytes[0] != 0 ? row + 64 : row);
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

bool draw_rows_in_tiles(unsigned char* left, int first_column, bool top_down, int columns,
                        const unsigned char* pixels, int64_t a) {
  return machine_has_tiles() && draw_tiled_rows(left, first_column, top_down, columns, pixels, a);
}

bool fill_open_rows(unsigned char* screen, bool top_down, const short* cover_top,
                    const short* cover_bottom, unsigned char value) {
  if (!machine_has_tiles()) return false;
  fill_open_tiles(screen, top_down, cover_top, cover_bottom, value);
  return true;
}

#else

bool draw_rows_in_tiles(unsigned char*, int, bool, int, const unsigned char*, int64_t) {
  return false;
}

bool fill_open_rows(unsigned char*, bool, const short*, const short*, unsigned char) {
  return false;
}

#endif
