// The textured wall rasterizer: fills one projected face, a trapezoid with vertical left and
// right edges, one texture column per screen column (perspective-correct, or a linear step for
// a face parallel to the screen), stretched over the column's height. Each column is planned
// first; the pixels are then stored in strips of columns a band of rows at a time, which keeps
// the rows in the cache and gives the same pixels as going down each column in turn.
//
// A frame can also be drawn nearest face first: each column then remembers the rows the faces
// drawn so far cover, and a face stores only the rows of its columns that nothing nearer
// covers, so every pixel is written once however deep the maze behind the walls. There, on
// x86-64 machines with SSSE3, 16 neighbouring magnified columns are drawn 16 rows at a time by
// byte shuffles and a transpose (a block where a column starts or ends stores the bytes it
// does not draw back as they were); the column loop draws the rest, with the same pixels.
//
// Every intermediate is a 64-bit integer, so nothing wraps, even for images up to
// 65535 x 65535 or faces almost parallel to the view; where the narrower products would not
// have wrapped the pixels are the same. The texture column is clamped into the image, and the
// rows of a column are cut where the texture row would pass the image's last one, so no texel
// outside the image is ever read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/views.h"
#include "app/views_testing.h"
#include "zorv/zorv.h"

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

bool scalar_columns_only = false;
void (*shuffled_rows_hook)(int rows) = nullptr;

namespace {

enum { STRIP_COLUMNS = 64, BAND_ROWS = 64 };

// One screen column of a face: its texture column, its rows top .. bottom - 1, and the
// texture row position H (16.16) at its top row with its step F per row.
struct ColumnPlan {
  const unsigned char* texels;
  int top, bottom;
  uint32_t H, F;
};
ColumnPlan plan[VIEW_WIDTH];
int plan_column[VIEW_WIDTH];  // the texture column of each
// Runs of neighbouring planned columns with the same texture column (start, column); one more
// start closes the last run.
int run_start[VIEW_WIDTH + 1];
int run_column[VIEW_WIDTH];

// The rows top .. bottom - 1 of planned column n that are to be stored. A column gives one
// piece, or two where a nearer face covers its middle; pieces come in column order.
struct Piece {
  int n, top, bottom;
};
Piece pieces[2 * VIEW_WIDTH];

// What the faces drawn nearest first have covered: in viewport column x - VIEW_LEFT the rows
// cover_top .. cover_bottom - 1, nothing when cover_top >= cover_bottom.
short cover_top[VIEW_WIDTH];
short cover_bottom[VIEW_WIDTH];

// One column's rows, top to bottom: per pixel one texel load, one store, one add to H and
// one to the address (four at a time where there are four).
inline void draw_column(unsigned char* out, ptrdiff_t pitch, int rows,
                        const unsigned char* texels, ptrdiff_t texture_pitch, uint32_t H,
                        uint32_t F) {
  for (; rows >= 4; rows -= 4) {
    out[0] = texels[texture_pitch * (H >> 16)];
    H += F;
    out[pitch] = texels[texture_pitch * (H >> 16)];
    H += F;
    out[2 * pitch] = texels[texture_pitch * (H >> 16)];
    H += F;
    out[3 * pitch] = texels[texture_pitch * (H >> 16)];
    H += F;
    out += 4 * pitch;
  }
  for (; rows > 0; --rows) {
    *out = texels[texture_pitch * (H >> 16)];
    H += F;
    out += pitch;
  }
}

unsigned char* row_address(unsigned char* left, bool top_down, int y) {
  return left + static_cast<ptrdiff_t>(top_down ? y : (SCREEN_HEIGHT - 1) - y) * SCREEN_WIDTH;
}

// The pieces, in strips of columns a band of rows at a time, so that the rows being written
// stay in the cache while the strip's columns are drawn (a whole column of 337 rows 640 bytes
// apart would not).
void draw_pieces(unsigned char* left, bool top_down, const Piece* list, int count,
                 ptrdiff_t texture_pitch) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  int strip_first = 0;
  while (strip_first < count) {
    const int strip_end = list[strip_first].n - list[strip_first].n % STRIP_COLUMNS +
                          STRIP_COLUMNS;
    int strip_last = strip_first;
    while (strip_last < count && list[strip_last].n < strip_end) ++strip_last;
    for (int band = VIEW_TOP; band <= VIEW_BOTTOM; band += BAND_ROWS) {
      const int band_end = band + BAND_ROWS;
      for (int k = strip_first; k < strip_last; ++k) {
        const Piece& piece = list[k];
        const int top = piece.top > band ? piece.top : band;
        const int bottom = piece.bottom < band_end ? piece.bottom : band_end;
        if (top >= bottom) continue;
        const ColumnPlan& p = plan[piece.n];
        uint32_t H = p.H + static_cast<uint32_t>(top - p.top) * p.F;
        draw_column(row_address(left, top_down, top) + piece.n, pitch, bottom - top, p.texels,
                    texture_pitch, H, p.F);
      }
    }
    strip_first = strip_last;
  }
}

// Every planned column whole, as one piece each.
int whole_columns(int columns) {
  int count = 0;
  for (int n = 0; n < columns; ++n) {
    if (plan[n].top < plan[n].bottom) pieces[count++] = {n, plan[n].top, plan[n].bottom};
  }
  return count;
}

// Bytes begin .. end - 1 of a row of `columns` bytes become `value`, a word of eight at a
// time where the word stays inside the row. A word may reach past `end` into the next runs:
// they are filled after this one and overwrite it.
inline void fill_run(unsigned char* row, int begin, int end, int columns, unsigned char value) {
  const uint64_t word = value * 0x0101010101010101ull;
  int n = begin;
  for (; n < end && n + 8 <= columns; n += 8) std::memcpy(row + n, &word, 8);
  for (; n < end; ++n) row[n] = value;
}

// One word per run, each a run's texel eight times; a word reaching past its run is written
// over by the next. The pointers do not alias, which keeps the loop's values in registers
// (every byte store would otherwise make the compiler reload them).
void fill_word_runs(unsigned char* __restrict out, const unsigned char* __restrict source,
                    const int* __restrict starts, const int* __restrict columns, int count) {
  for (int k = 0; k < count; ++k) {
    const uint64_t word = source[columns[k]] * 0x0101010101010101ull;
    std::memcpy(out + starts[k], &word, 8);
  }
}

// True when every planned column has the same rows and texture rows (a face parallel to the
// screen): then each screen row reads one texture row.
bool shares_rows(int columns) {
  if (columns == 0) return false;
  const ColumnPlan& p0 = plan[0];
  for (int n = 1; n < columns; ++n) {
    const ColumnPlan& p = plan[n];
    if (p.top != p0.top || p.bottom != p0.bottom || p.H != p0.H || p.F != p0.F) return false;
  }
  return true;
}

// The shared rows one screen row at a time; a row that reads the same texture row as the one
// above it is a copy of that row. On a face near enough that neighbouring columns show the
// same texture column, those columns form runs, each filled with its texel a word at a time.
void draw_shared_rows(unsigned char* left, bool top_down, int columns,
                      const unsigned char* pixels, ptrdiff_t texture_pitch) {
  int runs = 0, longest = 0;
  for (int n = 0; n < columns; ++n) {
    if (runs > 0 && plan_column[n] == run_column[runs - 1]) continue;
    if (runs > 0 && n - run_start[runs - 1] > longest) longest = n - run_start[runs - 1];
    run_start[runs] = n;
    run_column[runs] = plan_column[n];
    ++runs;
  }
  run_start[runs] = columns;
  if (runs > 0 && columns - run_start[runs - 1] > longest) longest = columns - run_start[runs - 1];
  const bool use_runs = 2 * runs <= columns;
  // Runs of at most eight whose word stays inside the row can each be one word.
  const bool short_runs = use_runs && longest <= 8;
  int word_runs = runs;
  while (word_runs > 0 && run_start[word_runs - 1] + 8 > columns) --word_runs;

  const ColumnPlan& p = plan[0];
  uint32_t H = p.H;
  uint32_t previous_texture_row = 0;
  const unsigned char* previous = nullptr;
  for (int y = p.top; y < p.bottom; ++y, H += p.F) {
    unsigned char* out = row_address(left, top_down, y);
    const uint32_t texture_row = H >> 16;
    if (previous != nullptr && texture_row == previous_texture_row) {
      std::memcpy(out, previous, static_cast<size_t>(columns));
    } else {
      const unsigned char* source = pixels + texture_pitch * texture_row;
      if (short_runs) {
        // Every run is at most a word long: one word per run, the last few bytewise.
        fill_word_runs(out, source, run_start, run_column, word_runs);
        for (int k = word_runs; k < runs; ++k) {
          const unsigned char value = source[run_column[k]];
          for (int n = run_start[k]; n < run_start[k + 1]; ++n) out[n] = value;
        }
      } else if (use_runs) {
        for (int k = 0; k < runs; ++k) {
          fill_run(out, run_start[k], run_start[k + 1], columns, source[run_column[k]]);
        }
      } else {
        for (int n = 0; n < columns; ++n) out[n] = source[plan_column[n]];
      }
      previous_texture_row = texture_row;
    }
    previous = out;
  }
}

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Everything a face's columns are planned from: the texture span, the column mapping and the
// edges at the first column drawn.
struct FaceSetup {
  int64_t a, b;       // image columns and rows
  int64_t s;          // first texture column of the face
  int64_t X2;         // column of end 2
  bool parallel;
  int64_t K, W, du;   // perspective mapping, or the step of a face parallel to the screen
  int64_t dB, dT;     // edge steps per column, 17.15
  int64_t Bf, Tf, U;  // bottom and top edge and texture position at the first column
  int64_t first, last;
};

// False when the face draws nothing and the work screen is not to be acquired.
bool set_up_face(const WallQuad* quad, const unsigned char* pixels, int width, int height,
                 FaceSetup* f) {
  const int64_t X1 = quad->x_end1, B1 = quad->bottom_end1;
  const int64_t X2 = quad->x_end2, B2 = quad->bottom_end2;
  const int64_t T2 = quad->top_end2, T1 = quad->top_end1;
  const int64_t x1 = quad->view_x1, d1 = quad->depth1;
  const int64_t x2 = quad->view_x2, d2 = quad->depth2;
  const int64_t cx = quad->cut_x, cd = quad->cut_depth;
  const int64_t a = width, b = height;

  if (X1 == X2) return false;
  if (pixels == nullptr || a <= 0 || b <= 0) return false;

  // The texture columns spread over the face: all of them, or for a face cut at the near
  // plane the share that is left, taken from whichever difference (depth or x) is larger.
  int64_t v = a, s = 0;
  if (cx != x2 || cd != d2) {
    if (d2 == 8) {
      int64_t num, den;
      if (d1 - cd > abs64(cx - x1)) {
        num = (8 - d1) * a, den = cd - d1;
      } else {
        num = (x2 - x1) * a, den = cx - x1;
      }
      if (den == 0) return false;  // the cut end coincides with the kept one: no face left
      v = num / den;
      s = a - v;
    } else {
      int64_t num, den;
      if (d2 - cd > abs64(cx - x2)) {
        num = (d1 - d2) * a, den = cd - d2;
      } else {
        num = (x1 - x2) * a, den = cx - x2;
      }
      if (den == 0) return false;
      v = num / den;
      s = 0;
    }
  }

  f->a = a;
  f->b = b;
  f->s = s;
  f->X2 = X2;
  // Column mapping: perspective (K, W) or, parallel to the screen, a 16.16 step du.
  f->parallel = d1 == d2;
  f->K = f->W = f->du = 0;
  if (!f->parallel) {
    f->K = ((x1 - x2) * 65536) / (d1 - d2);
    f->W = (-(v * d2) * 256) / (d1 - d2);
  } else if (X1 - X2 + 1 != 0) {  // 0 only for a face seen from behind, which draws nothing
    f->du = (v * 65536) / (X1 - X2 + 1);
  }

  // Edges in 17.15 fixed point, starting at column X2.
  f->dB = ((B1 - B2) * 32768) / (X1 - X2);
  f->dT = ((T1 - T2) * 32768) / (X1 - X2);
  f->Bf = (B2 + 1) * 32768;
  f->Tf = (T2 + 1) * 32768;
  f->U = 0;
  f->first = X2;
  if (X2 < VIEW_LEFT) {
    f->Bf += f->dB * (VIEW_LEFT - X2);
    f->Tf += f->dT * (VIEW_LEFT - X2);
    if (f->parallel) f->U = f->du * (VIEW_LEFT - X2);
    f->first = VIEW_LEFT;
  }
  // Column X1 itself is never drawn, nor anything right of the viewport.
  f->last = (X1 < VIEW_RIGHT + 1 ? X1 : VIEW_RIGHT + 1) - 1;
  return true;
}

// Plans every column: its texture column, its rows and where in the texture they start.
// Returns the number of columns planned, from column f.first on.
int plan_columns(FaceSetup f, const unsigned char* pixels) {
  const int64_t a = f.a;
  const int64_t texture_rows = f.b * 65536;  // H must stay below this
  int columns = 0;
  for (int64_t i = f.first; i <= f.last; ++i, ++columns) {
    int64_t c;
    if (!f.parallel) {
      int64_t e = (i - 320) * 256 - f.K;
      if (e == 0) break;  // the ray runs along the face: the face ends here
      c = f.s + (f.W * (i - f.X2)) / e;
    } else {
      c = f.s + (f.U >> 16);
      f.U += f.du;
    }
    // Rounding (and odd cuts) can put c a column or so past the kept span: stay in the image.
    if (c < 0) c = 0;
    if (c > a - 1) c = a - 1;

    ColumnPlan& p = plan[columns];
    p.texels = pixels + c;
    plan_column[columns] = static_cast<int>(c);
    p.top = p.bottom = VIEW_TOP;  // no rows unless found below
    p.H = p.F = 0;
    const int64_t spread = ((f.Bf - f.Tf) >> 15) + 1;
    if (spread > 0) {
      const int64_t F = texture_rows / spread;
      int64_t ybot = f.Bf >> 15;
      if (ybot > VIEW_BOTTOM + 1) ybot = VIEW_BOTTOM + 1;
      int64_t ytop = f.Tf >> 15;
      int64_t H = 0;
      if (ytop < VIEW_TOP) {
        H = (VIEW_TOP - ytop) * F;
        ytop = VIEW_TOP;
      }
      // The texture's b rows are spread over one row more than is drawn, so H stays below
      // b x 65536; cutting the column where it would not is a guard only. It also keeps
      // every H that is used below 2^32.
      // The division is needed only where the last row's H would reach b x 65536.
      if (F > 0 && ybot > ytop && H + (ybot - ytop - 1) * F >= texture_rows) {
        int64_t rows_left = H < texture_rows ? (texture_rows - 1 - H) / F + 1 : 0;
        if (ybot - ytop > rows_left) ybot = ytop + rows_left;
      }
      if (ybot > ytop) {
        p.top = static_cast<int>(ytop);
        p.bottom = static_cast<int>(ybot);
        p.H = static_cast<uint32_t>(H);
        p.F = static_cast<uint32_t>(F);
      }
    }
    f.Bf += f.dB;
    f.Tf += f.dT;
  }
  return columns;
}

// The image with its columns as rows, for the faces drawn behind the cover, for images small
// enough that making it costs less than it saves. It is kept from frame to frame together with
// the image it was made from, and checked against the image once a frame (an image cannot change
// while a frame is drawn): comparing costs far less than making it again.
enum { COLUMNS_IMAGE_BYTES = 65536 };
// The slack lets a block of rows load 16 bytes from anywhere in the last column.
unsigned char columns_copy[COLUMNS_IMAGE_BYTES + 16];
unsigned char columns_original[COLUMNS_IMAGE_BYTES];
const unsigned char* columns_source = nullptr;
int64_t columns_width = 0, columns_height = 0;
bool columns_checked = false;  // against the image, this frame

const unsigned char* image_by_columns(const unsigned char* pixels, int64_t a, int64_t b) {
  if (a * b > COLUMNS_IMAGE_BYTES) return nullptr;
  const bool same = pixels == columns_source && a == columns_width && b == columns_height;
  if (same && columns_checked) return columns_copy;
  const size_t bytes = static_cast<size_t>(a * b);
  if (!same || std::memcmp(columns_original, pixels, bytes) != 0) {
    for (int64_t u = 0; u < a; ++u) {
      unsigned char* out = columns_copy + u * b;
      for (int64_t v = 0; v < b; ++v) out[v] = pixels[v * a + u];
    }
    std::memcpy(columns_original, pixels, bytes);
    columns_source = pixels;
    columns_width = a;
    columns_height = b;
  }
  columns_checked = true;
  return columns_copy;
}

#if defined(__x86_64__)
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

// Draws the pieces of groups of 16 neighbouring magnified columns, one piece each, and returns
// in rest_pieces the other pieces for the column loop. The groups go four at a time, 64 rows
// at a time, so that the screen rows being written stay in the cache.
int draw_blocks(unsigned char* left, bool top_down, int count) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  int rest = 0, group_count = 0;
  int k = 0;
  while (k < count) {
    const int n0 = pieces[k].n;
    int j = 0;
    while (j < 16 && k + j < count && pieces[k + j].n == n0 + j && plan[n0 + j].F < 65536 &&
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
      const ColumnPlan& p = plan[n0 + i];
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
    if (shuffled_rows_hook != nullptr) shuffled_rows_hook(g.rows);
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
  return rest;
}
#endif

// whole: every column's pieces are its planned rows, nothing covered. by_columns: the image
// may be read from its copy by columns.
void draw_planned(unsigned char* screen, const FaceSetup& f, int columns, int count, bool whole,
                  bool by_columns, const unsigned char* pixels) {
  const bool top_down = work_screen.screen_orientation == -1;
  unsigned char* left = screen + f.first;
  // A face parallel to the screen that nothing covers: one texture row per screen row.
  if (whole && shares_rows(columns)) {
    draw_shared_rows(left, top_down, columns, pixels, f.a);
    return;
  }
  // Going down a column of the image reads one cache line per texel row; its copy with the
  // columns laid out as rows keeps a column's texels together.
  const unsigned char* columns_image = by_columns ? image_by_columns(pixels, f.a, f.b) : nullptr;
  if (columns_image != nullptr) {
    for (int k = 0; k < count; ++k) {
      ColumnPlan& p = plan[pieces[k].n];
      p.texels = columns_image + plan_column[pieces[k].n] * f.b;
    }
    const Piece* rest = pieces;
    int rest_count = count;
#if defined(__x86_64__)
    if (!scalar_columns_only && has_ssse3) {
      rest_count = draw_blocks(left, top_down, count);
      rest = rest_pieces;
    }
#endif
    draw_pieces(left, top_down, rest, rest_count, 1);
  } else {
    draw_pieces(left, top_down, pieces, count, f.a);
  }
}

}  // namespace

void draw_textured_wall(const WallQuad* quad, const unsigned char* pixels, int width,
                        int height) {
  FaceSetup f;
  if (!set_up_face(quad, pixels, width, height, &f)) return;
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return;
  const int columns = plan_columns(f, pixels);
  draw_planned(screen, f, columns, whole_columns(columns), true, false, pixels);
  release_work_screen();
}

void clear_cover() {
  columns_checked = false;  // the image may have changed since the last frame
  for (int n = 0; n < VIEW_WIDTH; ++n) {
    cover_top[n] = VIEW_BOTTOM + 1;
    cover_bottom[n] = VIEW_TOP;
  }
}

// A column's covered rows stay one interval as long as every face's rows in it touch or
// overlap the rows already covered there; the faces of the 3D view do, since each of their
// columns holds the horizon row. A face that would not is refused whole, before anything of
// it is drawn, and the caller paints the frame in order instead.
int draw_wall_behind_cover(const WallQuad* quad, const unsigned char* pixels, int width,
                           int height) {
  FaceSetup f;
  if (!set_up_face(quad, pixels, width, height, &f)) return 0;
  // Every column's rows lie between the ends' edges: a face behind what is covered there
  // already has nothing to draw and need not be planned.
  if (f.first <= f.last) {
    const int64_t top = std::max<int64_t>(std::min(quad->top_end1, quad->top_end2), VIEW_TOP);
    const int64_t bottom =
        std::min<int64_t>(std::max(quad->bottom_end1, quad->bottom_end2) + 1, VIEW_BOTTOM);
    if (top <= bottom && box_is_covered(static_cast<int>(f.first), static_cast<int>(top),
                                        static_cast<int>(f.last), static_cast<int>(bottom))) {
      return 0;
    }
  }
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return 0;
  const int columns = plan_columns(f, pixels);
  const int cover_first = static_cast<int>(f.first) - VIEW_LEFT;
  for (int n = 0; n < columns; ++n) {
    const ColumnPlan& p = plan[n];
    const int c = cover_first + n;
    if (p.top < p.bottom && cover_top[c] < cover_bottom[c] &&
        (p.top > cover_bottom[c] || p.bottom < cover_top[c])) {
      release_work_screen();
      return -1;
    }
  }
  int count = 0;
  bool whole = true;
  for (int n = 0; n < columns; ++n) {
    const ColumnPlan& p = plan[n];
    if (p.top >= p.bottom) continue;
    const int c = cover_first + n;
    const int top = cover_top[c], bottom = cover_bottom[c];
    if (top >= bottom) {
      pieces[count++] = {n, p.top, p.bottom};
      cover_top[c] = static_cast<short>(p.top);
      cover_bottom[c] = static_cast<short>(p.bottom);
      continue;
    }
    if (p.top < top) {
      pieces[count++] = {n, p.top, p.bottom < top ? p.bottom : top};
      cover_top[c] = static_cast<short>(p.top);
    }
    if (p.bottom > bottom) {
      pieces[count++] = {n, p.top > bottom ? p.top : bottom, p.bottom};
      cover_bottom[c] = static_cast<short>(p.bottom);
    }
    whole = false;
  }
  draw_planned(screen, f, columns, count, whole, true, pixels);
  release_work_screen();
  return 0;
}

bool is_covered(int x, int y) {
  if (x < VIEW_LEFT || x > VIEW_RIGHT) return false;
  const int c = x - VIEW_LEFT;
  return y >= cover_top[c] && y < cover_bottom[c];
}

bool box_is_covered(int left, int top, int right, int bottom) {
  if (left < VIEW_LEFT || right > VIEW_RIGHT || left > right) return false;
  for (int c = left - VIEW_LEFT; c <= right - VIEW_LEFT; ++c) {
    if (top < cover_top[c] || bottom >= cover_bottom[c]) return false;
  }
  return true;
}

// Eight columns at a time, down the rows: where a row misses the covered rows in all eight
// columns the group is one word, where it meets them in all eight it is skipped, and only the
// few rows an edge of the covered rows crosses are looked at column by column.
void fill_uncovered(unsigned char value) {
  enum { GROUP = 8 };
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return;
  const ptrdiff_t pitch = work_screen.screen_orientation == -1 ? SCREEN_WIDTH : -SCREEN_WIDTH;
  unsigned char* top_left = row_address(screen + VIEW_LEFT, pitch > 0, VIEW_TOP);
  const uint64_t word = value * 0x0101010101010101ull;
  for (int first = 0; first < VIEW_WIDTH; first += GROUP) {
    const int width = first + GROUP <= VIEW_WIDTH ? GROUP : VIEW_WIDTH - first;
    // Row y is uncovered in column c when y < above[c] or y >= below[c].
    int above[GROUP], below[GROUP];
    int min_above = VIEW_BOTTOM + 1, max_above = VIEW_TOP, min_below = VIEW_BOTTOM + 1,
        max_below = VIEW_TOP;
    for (int k = 0; k < width; ++k) {
      const int c = first + k;
      const bool empty = cover_top[c] >= cover_bottom[c];
      above[k] = empty ? VIEW_BOTTOM + 1 : cover_top[c];
      below[k] = empty ? VIEW_BOTTOM + 1 : cover_bottom[c];
      if (above[k] < min_above) min_above = above[k];
      if (above[k] > max_above) max_above = above[k];
      if (below[k] < min_below) min_below = below[k];
      if (below[k] > max_below) max_below = below[k];
    }
    // Between these rows the group is wholly uncovered, wholly covered or mixed throughout.
    int breaks[6] = {VIEW_TOP, min_above, max_above, min_below, max_below, VIEW_BOTTOM + 1};
    for (int i = 1; i < 5; ++i) {
      for (int j = i; j > 1 && breaks[j] < breaks[j - 1]; --j) {
        const int t = breaks[j];
        breaks[j] = breaks[j - 1];
        breaks[j - 1] = t;
      }
    }
    for (int i = 0; i < 5; ++i) {
      const int from = breaks[i] > VIEW_TOP ? breaks[i] : VIEW_TOP;
      const int to = breaks[i + 1] < VIEW_BOTTOM + 1 ? breaks[i + 1] : VIEW_BOTTOM + 1;
      if (from >= to) continue;
      unsigned char* out = top_left + (from - VIEW_TOP) * pitch + first;
      if (from < min_above || from >= max_below) {
        if (width == GROUP) {
          for (int y = from; y < to; ++y, out += pitch) std::memcpy(out, &word, GROUP);
        } else {
          for (int y = from; y < to; ++y, out += pitch)
            std::memset(out, value, static_cast<size_t>(width));
        }
      } else if (from < max_above || from >= min_below) {
        for (int y = from; y < to; ++y, out += pitch) {
          for (int k = 0; k < width; ++k) {
            if (y < above[k] || y >= below[k]) out[k] = value;
          }
        }
      }
    }
  }
  release_work_screen();
}
