// Blocks of 16 x 16 pixels of columns by table lookups and a transpose, on 64-bit ARM, where
// every machine has NEON (chosen at compile time): column_blocks.h as the x86-64 machines
// have it, for magnified columns and minified ones whose step stays under about two texel rows
// a row.
//
// In such a column 16 rows read at most 32 neighbouring texels of the image copied by columns,
// so each column's 16 pixels are one two-register table lookup of two 16-byte loads: texel
// ((H + k F) >> 16) - (H >> 16) of those at H >> 16 for row k. The drawn rows keep H below
// b x 65536, so none of those sums wraps and each is the H the column loop would have there.
// The 16 columns are then turned into 16 rows of 16 bytes. A block where a column starts or
// ends stores each row merged with what the screen holds.
#include "app/column_blocks.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <algorithm>
#include <cstdint>

#include "app/view_hooks.h"

namespace {

// The longest step whose 16 rows stay within 32 texels from any fraction:
// 65535 + 15 F < 32 x 65536.
constexpr uint32_t LONGEST_STEP = (32u * 65536u - 65536u) / 15u;

// What the blocks leave of the pieces, in column order.
Piece rest_pieces[4 * VIEW_WIDTH];

// 16 neighbouring columns, each drawing rows top[j] .. bottom[j] - 1, with rows left to draw
// from row y (at `out`) down; h[j] holds H at row y and the three after it, H[j] H at row y,
// F[j] the step. Between full_top and full_bottom every column draws every row.
struct BlockGroup {
  uint32x4_t h[16];
  int16x8_t tops[2], bottoms[2];  // top[j] and bottom[j]
  const unsigned char* texels[16];
  int top[16], bottom[16];
  uint32_t H[16], F[16];
  unsigned char* out;
  int y, rows, full_top, full_bottom;
};
BlockGroup groups[VIEW_WIDTH / 16];

inline uint8x16_t zip_low(uint8x16_t a, uint8x16_t b, int bytes) {
  switch (bytes) {
    case 1:
      return vzip1q_u8(a, b);
    case 2:
      return vreinterpretq_u8_u16(vzip1q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
    case 4:
      return vreinterpretq_u8_u32(vzip1q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
    default:
      return vreinterpretq_u8_u64(vzip1q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
  }
}
inline uint8x16_t zip_high(uint8x16_t a, uint8x16_t b, int bytes) {
  switch (bytes) {
    case 1:
      return vzip2q_u8(a, b);
    case 2:
      return vreinterpretq_u8_u16(vzip2q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
    case 4:
      return vreinterpretq_u8_u32(vzip2q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
    default:
      return vreinterpretq_u8_u64(vzip2q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
  }
}

// The group's 16 columns, 16 rows each, as 16 rows of 16 bytes. start[j], when given, is H at
// the first row column j draws in the block (0 when it draws none): the 32 texels are loaded
// from there, since H above a column's first row is no texture row at all.
inline void shuffle_block(BlockGroup* g, const uint32_t* start, uint8x16_t* rows) {
  uint8x16_t c[16];
  for (int j = 0; j < 16; ++j) {
    const uint32x4_t f4 = vdupq_n_u32(4 * g->F[j]);
    const uint32x4_t h0 = g->h[j];
    const uint32x4_t h1 = vaddq_u32(h0, f4);
    const uint32x4_t h2 = vaddq_u32(h1, f4);
    const uint32x4_t h3 = vaddq_u32(h2, f4);
    g->h[j] = vaddq_u32(h3, f4);
    const uint32_t first = start != nullptr ? start[j] : g->H[j];
    g->H[j] += 16 * g->F[j];
    const uint32x4_t base = vdupq_n_u32(first & 0xFFFF0000u);
    // Rows before the first one drawn wrap to large offsets, which saturate to 255 and look
    // up nothing; they are not stored.
    const uint16x8_t low = vcombine_u16(vqmovn_u32(vshrq_n_u32(vsubq_u32(h0, base), 16)),
                                        vqmovn_u32(vshrq_n_u32(vsubq_u32(h1, base), 16)));
    const uint16x8_t high = vcombine_u16(vqmovn_u32(vshrq_n_u32(vsubq_u32(h2, base), 16)),
                                         vqmovn_u32(vshrq_n_u32(vsubq_u32(h3, base), 16)));
    const uint8x16_t index = vcombine_u8(vqmovn_u16(low), vqmovn_u16(high));
    const unsigned char* source = g->texels[j] + (first >> 16);
    uint8x16x2_t table;
    table.val[0] = vld1q_u8(source);
    table.val[1] = vld1q_u8(source + 16);
    c[j] = vqtbl2q_u8(table, index);
  }
  // Transpose: pairs of columns by row, then fours, eights and all sixteen.
  uint8x16_t a[16], b[16];
  for (int m = 0; m < 8; ++m) {
    a[2 * m] = zip_low(c[2 * m], c[2 * m + 1], 1);       // rows 0-7 of columns 2m, 2m + 1
    a[2 * m + 1] = zip_high(c[2 * m], c[2 * m + 1], 1);  // rows 8-15
  }
  for (int q = 0; q < 4; ++q) {  // columns 4q .. 4q + 3: rows 0-3, 4-7, 8-11, 12-15
    b[4 * q] = zip_low(a[4 * q], a[4 * q + 2], 2);
    b[4 * q + 1] = zip_high(a[4 * q], a[4 * q + 2], 2);
    b[4 * q + 2] = zip_low(a[4 * q + 1], a[4 * q + 3], 2);
    b[4 * q + 3] = zip_high(a[4 * q + 1], a[4 * q + 3], 2);
  }
  for (int o = 0; o < 2; ++o) {  // columns 8o .. 8o + 7: rows 2r, 2r + 1 in a[8o + r]
    for (int g4 = 0; g4 < 4; ++g4) {
      a[8 * o + 2 * g4] = zip_low(b[8 * o + g4], b[8 * o + 4 + g4], 4);
      a[8 * o + 2 * g4 + 1] = zip_high(b[8 * o + g4], b[8 * o + 4 + g4], 4);
    }
  }
  for (int r = 0; r < 8; ++r) {
    rows[2 * r] = zip_low(a[r], a[8 + r], 8);
    rows[2 * r + 1] = zip_high(a[r], a[8 + r], 8);
  }
}

// Up to `most` (a multiple of 16) of the group's rows.
void shuffle_blocks(BlockGroup* g, ptrdiff_t pitch, int most) {
  int rows = g->rows < most ? g->rows : most;
  g->rows -= rows;
  unsigned char* out = g->out;
  for (; rows > 0; rows -= 16, out += 16 * pitch, g->y += 16) {
    uint8x16_t block[16];
    const int stored = rows < 16 ? rows : 16;
    if (g->y >= g->full_top && g->y + stored <= g->full_bottom) {
      shuffle_block(g, nullptr, block);
      for (int r = 0; r < stored; ++r) vst1q_u8(out + r * pitch, block[r]);
      continue;
    }
    uint32_t start[16];
    for (int j = 0; j < 16; ++j) {
      const int first = g->top[j] > g->y ? g->top[j] - g->y : 0;
      start[j] = first < stored && g->y + first < g->bottom[j]
                     ? g->H[j] + static_cast<uint32_t>(first) * g->F[j]
                     : 0;
    }
    shuffle_block(g, start, block);
    // Column j's rows of this block are top[j] - y .. bottom[j] - y - 1 (saturated to bytes).
    const int16x8_t y = vdupq_n_s16(static_cast<short>(g->y));
    const int8x16_t tops =
        vcombine_s8(vqmovn_s16(vsubq_s16(g->tops[0], y)), vqmovn_s16(vsubq_s16(g->tops[1], y)));
    const int8x16_t bottoms = vcombine_s8(vqmovn_s16(vsubq_s16(g->bottoms[0], y)),
                                          vqmovn_s16(vsubq_s16(g->bottoms[1], y)));
    for (int r = 0; r < stored; ++r) {
      const uint8x16_t drawn = vandq_u8(vcgtq_s8(vdupq_n_s8(static_cast<int8_t>(r + 1)), tops),
                                        vcgtq_s8(bottoms, vdupq_n_s8(static_cast<int8_t>(r))));
      unsigned char* at = out + r * pitch;
      vst1q_u8(at, vbslq_u8(drawn, block[r], vld1q_u8(at)));
    }
  }
  g->out = out;
}

}  // namespace

bool column_blocks_available() { return true; }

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
    int16_t tops[16], bottoms[16];
    for (int i = 0; i < 16; ++i) {
      const Piece& piece = pieces[k + i];
      top = std::min(top, piece.top);
      bottom = std::max(bottom, piece.bottom);
      full_top = std::max(full_top, piece.top);
      full_bottom = std::min(full_bottom, piece.bottom);
      tops[i] = static_cast<int16_t>(piece.top);
      bottoms[i] = static_cast<int16_t>(piece.bottom);
    }
    for (int i = 0; i < 16; ++i) {
      const ColumnPlan p = planned_column(n0 + i);
      // From the group's first row; above the column's own first row H is not used.
      const uint32_t H = p.H + static_cast<uint32_t>(top - p.top) * p.F, F = p.F;
      const uint32_t four[4] = {H, H + F, H + 2 * F, H + 3 * F};
      g.h[i] = vld1q_u32(four);
      g.texels[i] = p.texels;
      g.top[i] = pieces[k + i].top;
      g.bottom[i] = pieces[k + i].bottom;
      g.H[i] = H;
      g.F[i] = F;
    }
    g.tops[0] = vld1q_s16(tops);
    g.tops[1] = vld1q_s16(tops + 8);
    g.bottoms[0] = vld1q_s16(bottoms);
    g.bottoms[1] = vld1q_s16(bottoms + 8);
    g.out = row_address(left, top_down, top) + n0;
    g.y = top;
    g.rows = bottom - top;
    g.full_top = full_top;
    g.full_bottom = full_bottom;
    view_hook_simd_rows(g.rows);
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

#endif
