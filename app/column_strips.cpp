// Blocks of 16 columns by 32 rows by byte shuffles and a transpose, on x86-64 machines with
// AVX2 (chosen at run time); elsewhere there are none and the other column paths draw
// everything. The shuffles and unpacks work within 128-bit lanes, so each register holds two
// blocks of 16 x 16 pixels, one above the other: lane 0 rows y .. y + 15, lane 1 rows
// y + 16 .. y + 31 of the same 16 columns.
//
// In a column whose step F is at most LONGEST_STEP, 16 rows read at most 64 neighbouring
// texels of the image copied by columns: for row k of a block starting at H, texel
// ((H + k F) >> 16) - (H >> 16) of those at H >> 16. Each column takes the fewest loads its
// step allows: one 16-byte window for both lanes where its 32 rows stay within 16 texels, one
// per lane where it is magnified (F below 1.0), else two or four per lane and blends; the
// offsets are the step's own parts, compared with the fraction of H, which goes down by 32 F
// (modulo 2^16) from pair to pair. The drawn rows keep H below b x 65536, so none of those
// sums wraps and each is the H the column loop would have there.
//
// A group is 4 to 16 neighbouring columns of one piece each; where a nearer face splits a
// column in two, its second piece waits for groups of second pieces. A block where a column
// starts or ends stores each row merged with what the screen holds, and so does a group of
// fewer than 16 columns (the end of a face, or a face mostly covered).
#include "app/column_strips.h"

#include "app/strips.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cstdint>

#include "app/view_hooks.h"

namespace {

// The longest step whose 16 rows stay within 64 texels from any fraction:
// 65535 + 15 F < 64 x 65536.
constexpr uint32_t LONGEST_STEP = (64u * 65536u - 65536u) / 15u;

// The fewest neighbouring columns that make a group; fewer are left to the column loop.
constexpr int MOST_NARROW = 4;

// What the strips leave of the pieces, in column order; the columns' second pieces, and what
// the strips leave of them; both of those in column order.
Piece rest_pieces[2 * VIEW_WIDTH], second_pieces[VIEW_WIDTH], second_rest_pieces[VIEW_WIDTH],
    merged_pieces[2 * VIEW_WIDTH];

// The longest step whose 32 rows stay within 16 texels from any fraction:
// 65535 + 31 F < 16 x 65536. Such a column loads one window for both of its lanes.
constexpr uint32_t CLOSE_STEP = (16u * 65536u - 65536u) / 31u;

// The longest step whose 16 rows stay within 32 texels from any fraction.
constexpr uint32_t FAR_STEP = (32u * 65536u - 65536u) / 15u;

// How a column's pairs of blocks load their texels: one window of 16 for both lanes (close),
// one for each lane (near: magnified, 16 rows within 16 texels), two for each (far) or four
// (farthest).
enum class Reach { close, near, far, farthest };

inline Reach reach_of(uint32_t F) {
  return F <= CLOSE_STEP ? Reach::close
         : F < 65536     ? Reach::near
         : F <= FAR_STEP ? Reach::far
                         : Reach::farthest;
}

// k F in the two parts the texel offsets are made of, for the 16 rows k of each lane: the
// whole texel rows (as bytes) and the fractions (16 bits, less 0x8000, so that a signed
// comparison orders them as unsigned), lane 1 counting k from 16 where both lanes load from
// one window. Row k takes the texel whole[k] + (low[k] > 65535 - f) from the window's on, f
// being the fraction at the window's row. Neighbouring columns often share their step, and
// so these.
struct Steps {
  uint32_t F;
  Reach reach;
  __m256i whole;       // k = 0 .. 15 in each lane
  __m256i low0, low1;  // k = 0 .. 7 and 8 .. 15 in each lane
};

// k F in 16-bit words: its low word is k times F's, its whole rows k times F's high word plus
// the high word of k times F's low one.
STRIP_TARGET inline void make_steps(uint32_t F, Steps* steps) {
  steps->F = F;
  steps->reach = reach_of(F);
  const bool close = steps->reach == Reach::close;
  const __m256i k0 = close
                         ? _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23)
                         : _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i k8 = _mm256_add_epi16(k0, _mm256_set1_epi16(8));
  const __m256i low = _mm256_set1_epi16(static_cast<short>(F & 0xFFFF));
  const __m256i high = _mm256_set1_epi16(static_cast<short>(F >> 16));
  const __m256i sign = _mm256_set1_epi16(-32768);
  steps->low0 = _mm256_xor_si256(_mm256_mullo_epi16(k0, low), sign);
  steps->low1 = _mm256_xor_si256(_mm256_mullo_epi16(k8, low), sign);
  // packus works within lanes: k = 0 .. 7, then 8 .. 15 of each.
  steps->whole = _mm256_packus_epi16(
      _mm256_add_epi16(_mm256_mulhi_epu16(k0, low), _mm256_mullo_epi16(k0, high)),
      _mm256_add_epi16(_mm256_mulhi_epu16(k8, low), _mm256_mullo_epi16(k8, high)));
}

// Up to 16 neighbouring columns, one piece each (piece[j] in the j-th), drawn over rows
// y .. y + rows - 1 (at `out` on). Between full_top and full_bottom every column draws every
// row. A narrow group has fewer than 16 columns: the bytes of those past it keep what they
// hold.
struct StripGroup {
  Piece piece[16];
  int columns;
  unsigned char* out;
  int y, rows, full_top, full_bottom;
  bool narrow;
  __m128i keep;
  __m128i tops[2], bottoms[2];  // the pieces' first and end rows, 16 bits each
};

// A group's columns in pairs of blocks of 16 rows: pair p of column j holds rows
// y + 32 p .. y + 32 p + 15 in lane 0 and the 16 after them in lane 1, a byte a row.
constexpr int PAIRS = (VIEW_HEIGHT + 31) / 32 + 1;
__m256i pairs[PAIRS][16];

STRIP_TARGET inline __m256i two_loads(const unsigned char* low_lane,
                                      const unsigned char* high_lane) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low_lane))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_lane)), 1);
}

// 65535 - f less 0x8000 (modulo 2^16), f being the fraction of H, in each word of a lane.
STRIP_TARGET inline __m256i not_fractions(uint32_t H0, uint32_t H1) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_set1_epi16(static_cast<short>(0x7FFF - (H0 & 0xFFFF)))),
      _mm_set1_epi16(static_cast<short>(0x7FFF - (H1 & 0xFFFF))), 1);
}

// The texel offsets of a pair of blocks from its windows.
STRIP_TARGET inline __m256i offsets_of(const Steps& steps, __m256i not_f) {
  const __m256i carry = _mm256_packs_epi16(_mm256_cmpgt_epi16(steps.low0, not_f),
                                           _mm256_cmpgt_epi16(steps.low1, not_f));
  return _mm256_sub_epi8(steps.whole, carry);
}

template <Reach reach>
STRIP_TARGET inline __m256i texels_at(const unsigned char* low_lane, const unsigned char* high_lane,
                                      __m256i index) {
  if (reach == Reach::close) {
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low_lane))),
        index);
  }
  const __m256i near = _mm256_shuffle_epi8(two_loads(low_lane, high_lane), index);
  if (reach == Reach::near) return near;
  // Bit 4 of each offset chooses between neighbouring windows of 16, bit 5 between pairs.
  const __m256i bit4 = _mm256_slli_epi16(index, 3);
  const __m256i far = _mm256_blendv_epi8(
      near, _mm256_shuffle_epi8(two_loads(low_lane + 16, high_lane + 16), index), bit4);
  if (reach == Reach::far) return far;
  const __m256i farther = _mm256_blendv_epi8(
      _mm256_shuffle_epi8(two_loads(low_lane + 32, high_lane + 32), index),
      _mm256_shuffle_epi8(two_loads(low_lane + 48, high_lane + 48), index), bit4);
  return _mm256_blendv_epi8(far, farther, _mm256_slli_epi16(index, 2));
}

// Lays down every pair of blocks of column j that holds any of its rows.
template <Reach reach>
STRIP_TARGET void lay_column(const StripGroup& g, int j, const Steps& steps) {
  const Piece& piece = g.piece[j];
  const ColumnPlan plan = planned_column(piece.n);
  const uint32_t F = plan.F;
  const int top = piece.top;
  int p = (top - g.y) >> 5;
  const int last_pair = (piece.bottom - 1 - g.y) >> 5;
  // The lanes' windows start 16 rows apart, or both at the pair's first row.
  const uint32_t lane1 = reach == Reach::close ? 0 : 16 * F;
  // H at the pair's first row (modulo 2^32 above the column's first planned row).
  uint32_t H = plan.H + static_cast<uint32_t>(g.y + 32 * p - plan.top) * F;
  __m256i not_f = not_fractions(H, H + lane1);
  const __m256i step_f = _mm256_set1_epi16(static_cast<short>(32 * F));
  const unsigned char* texels = plan.texels;
  const int r = g.y + 32 * p;
  if (top > r) {
    // The column starts inside the pair: H above its first row is no texture row at all, so
    // a lane's window starts at the column's first row (the first texel for a lane wholly
    // above it), the offsets counted from there (modulo 256 for the rows above, which are not
    // stored).
    const uint32_t from = (H + static_cast<uint32_t>(top - r) * F) >> 16;
    uint32_t first0 = from, first1 = from;
    if (reach != Reach::close) {
      first0 = top >= r + 16 ? 0 : from;
      first1 = top <= r + 16 ? (H + 16 * F) >> 16 : from;
    }
    const uint32_t adjust0 = first0 - (H >> 16), adjust1 = first1 - ((H + lane1) >> 16);
    const __m256i index = _mm256_sub_epi8(
        offsets_of(steps, not_f),
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi8(static_cast<char>(adjust0))),
                                _mm_set1_epi8(static_cast<char>(adjust1)), 1));
    pairs[p][j] = texels_at<reach>(texels + first0, texels + first1, index);
    not_f = _mm256_sub_epi16(not_f, step_f);
    H += 32 * F;
    ++p;
  }
  // Two pairs a turn keep more of the work in flight.
#pragma GCC unroll 2
  for (; p <= last_pair; ++p, H += 32 * F) {
    const __m256i index = offsets_of(steps, not_f);
    not_f = _mm256_sub_epi16(not_f, step_f);
    pairs[p][j] = texels_at<reach>(texels + (H >> 16), texels + ((H + lane1) >> 16), index);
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

// The least and the greatest of 16 shorts from 0 to 32767.
STRIP_TARGET inline int least_of(__m128i a, __m128i b) {
  return _mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(a, b))) & 0xFFFF;
}
STRIP_TARGET inline int greatest_of(__m128i a, __m128i b) {
  const __m128i flipped = _mm_xor_si128(_mm_max_epu16(a, b), _mm_set1_epi16(-1));
  return 0xFFFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(flipped)) & 0xFFFF);
}

// How a row of a pair of blocks goes to the screen: whole, with the bytes past a narrow group
// kept, or merged where columns start or end.
enum class Store { whole, narrow, merged };

// Row r of a pair of blocks, as far as `stored`, at out + r x pitch.
template <Store how>
STRIP_TARGET __attribute__((always_inline)) inline void put_row(int r, __m128i row,
                                                                unsigned char* out, ptrdiff_t pitch,
                                                                int stored, __m128i keep,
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

// Lays down the group's columns and stores its rows.
STRIP_TARGET void draw_group(const StripGroup& g, ptrdiff_t pitch) {
  view_hook_simd_rows(g.rows);
  Steps steps;
  make_steps(face_plan.F[g.piece[0].n], &steps);
  for (int j = 0; j < g.columns; ++j) {
    const uint32_t F = face_plan.F[g.piece[j].n];
    if (F != steps.F) make_steps(F, &steps);
    switch (steps.reach) {
      case Reach::close:
        lay_column<Reach::close>(g, j, steps);
        break;
      case Reach::near:
        lay_column<Reach::near>(g, j, steps);
        break;
      case Reach::far:
        lay_column<Reach::far>(g, j, steps);
        break;
      case Reach::farthest:
        lay_column<Reach::farthest>(g, j, steps);
        break;
    }
  }
  store_pairs(g, pitch);
}

// Draws the pieces of `list` (in column order) that form groups, and leaves the others in
// rest, in column order, from *rest_count on. A column's second piece, where it has two, goes
// to *second instead when it would fall into the group of its first.
STRIP_TARGET void draw_groups(unsigned char* left, bool top_down, const Piece* list, int count,
                              Piece* rest, int* rest_count, Piece* second, int* second_count) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  StripGroup g;
  int k = 0;
  while (k < count) {
    const int n0 = list[k].n;
    int j = 0;
    // Columns past a narrow group draw no rows.
    alignas(16) short tops[16], bottoms[16];
    for (; k < count && j < 16; ++k) {
      const Piece& piece = list[k];
      if (second != nullptr && j > 0 && piece.n == n0 + j - 1) {
        second[(*second_count)++] = piece;
        continue;
      }
      if (piece.n != n0 + j || face_plan.F[piece.n] > LONGEST_STEP) break;
      g.piece[j] = piece;
      tops[j] = static_cast<short>(piece.top);
      bottoms[j] = static_cast<short>(piece.bottom);
      ++j;
    }
    if (j < MOST_NARROW) {
      // No group starts at these; none at the piece that ended them either when there are
      // none.
      for (int i = 0; i < j; ++i) rest[(*rest_count)++] = g.piece[i];
      if (j == 0) rest[(*rest_count)++] = list[k++];
      continue;
    }
    for (int i = j; i < 16; ++i) tops[i] = bottoms[i] = VIEW_BOTTOM + 1;
    g.columns = j;
    g.narrow = j < 16;
    g.keep = _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                            _mm_set1_epi8(static_cast<char>(j - 1)));
    g.tops[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(tops));
    g.tops[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(tops + 8));
    g.bottoms[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(bottoms));
    g.bottoms[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(bottoms + 8));
    // The columns' rows: the first and the last any of them draws, and those all of them draw.
    const __m128i columns = _mm_set1_epi16(static_cast<short>(j));
    const __m128i member0 = _mm_cmpgt_epi16(columns, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    const __m128i member1 = _mm_cmpgt_epi16(columns, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
    const int top = least_of(g.tops[0], g.tops[1]);
    const int bottom =
        greatest_of(_mm_and_si128(g.bottoms[0], member0), _mm_and_si128(g.bottoms[1], member1));
    const int full_top =
        greatest_of(_mm_and_si128(g.tops[0], member0), _mm_and_si128(g.tops[1], member1));
    const int full_bottom = least_of(g.bottoms[0], g.bottoms[1]);
    g.out = row_address(left, top_down, top) + n0;
    g.y = top;
    g.rows = bottom - top;
    g.full_top = std::max(full_top, static_cast<int>(VIEW_TOP));
    g.full_bottom = full_bottom;
    draw_group(g, pitch);
  }
}

STRIP_TARGET int draw_strips(unsigned char* left, bool top_down, int count,
                             const Piece** rest_list) {
  int rest = 0, second_count = 0;
  draw_groups(left, top_down, face_plan.pieces, count, rest_pieces, &rest, second_pieces,
              &second_count);
  if (second_count == 0) {
    *rest_list = rest_pieces;
    return rest;
  }
  // The second pieces' own groups; what they leave joins the rest in column order.
  int second_rest = 0;
  int unused = 0;
  draw_groups(left, top_down, second_pieces, second_count, second_rest_pieces, &second_rest,
              nullptr, &unused);
  int merged = 0;
  for (int a = 0, b = 0; a < rest || b < second_rest;) {
    if (b >= second_rest || (a < rest && rest_pieces[a].n <= second_rest_pieces[b].n)) {
      merged_pieces[merged++] = rest_pieces[a++];
    } else {
      merged_pieces[merged++] = second_rest_pieces[b++];
    }
  }
  *rest_list = merged_pieces;
  return merged;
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
