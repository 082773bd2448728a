// The textured wall rasterizer: fills one projected face, a trapezoid with vertical left and
// right edges, one texture column per screen column (perspective-correct, or a linear step for
// a face parallel to the screen), stretched over the column's height. Each column is planned
// first; the pixels are then stored in strips of columns a band of rows at a time, which keeps
// the rows in the cache and gives the same pixels as going down each column in turn.
//
// Every intermediate is a 64-bit integer, so nothing wraps, even for images up to
// 65535 x 65535 or faces almost parallel to the view; where the narrower products would not
// have wrapped the pixels are the same. The texture column is clamped into the image, and the
// rows of a column are cut where the texture row would pass the image's last one, so no texel
// outside the image is ever read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/views.h"
#include "zorv/zorv.h"

namespace {

enum { VIEW_LEFT = 32, VIEW_RIGHT = 608, VIEW_TOP = 32, VIEW_BOTTOM = 368 };
enum { STRIP_COLUMNS = 64, BAND_ROWS = 64 };

// One screen column of a face: its texture column, its rows top .. bottom - 1, and the
// texture row position H (16.16) at its top row with its step F per row.
struct ColumnPlan {
  const unsigned char* texels;
  int top, bottom;
  uint32_t H, F;
};
ColumnPlan plan[VIEW_RIGHT - VIEW_LEFT + 1];
int plan_column[VIEW_RIGHT - VIEW_LEFT + 1];  // the texture column of each
// Runs of neighbouring planned columns with the same texture column (start, column); one more
// start closes the last run.
int run_start[VIEW_RIGHT - VIEW_LEFT + 2];
int run_column[VIEW_RIGHT - VIEW_LEFT + 1];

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

// The planned columns, in strips of columns a band of rows at a time, so that the rows being
// written stay in the cache while the strip's columns are drawn (a whole column of 337 rows
// 640 bytes apart would not).
void draw_columns(unsigned char* left, bool top_down, int columns, ptrdiff_t texture_pitch) {
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  for (int strip = 0; strip < columns; strip += STRIP_COLUMNS) {
    const int strip_end = strip + STRIP_COLUMNS < columns ? strip + STRIP_COLUMNS : columns;
    for (int band = VIEW_TOP; band <= VIEW_BOTTOM; band += BAND_ROWS) {
      const int band_end = band + BAND_ROWS;
      for (int n = strip; n < strip_end; ++n) {
        const ColumnPlan& p = plan[n];
        const int top = p.top > band ? p.top : band;
        const int bottom = p.bottom < band_end ? p.bottom : band_end;
        if (top >= bottom) continue;
        uint32_t H = p.H + static_cast<uint32_t>(top - p.top) * p.F;
        draw_column(row_address(left, top_down, top) + n, pitch, bottom - top, p.texels,
                    texture_pitch, H, p.F);
      }
    }
  }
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
        for (int k = 0; k < word_runs; ++k) {
          const uint64_t word = source[run_column[k]] * 0x0101010101010101ull;
          std::memcpy(out + run_start[k], &word, 8);
        }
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

}  // namespace

void draw_textured_wall(const WallQuad* quad, const unsigned char* pixels, int width,
                        int height) {
  const int64_t X1 = quad->x_end1, B1 = quad->bottom_end1;
  const int64_t X2 = quad->x_end2, B2 = quad->bottom_end2;
  const int64_t T2 = quad->top_end2, T1 = quad->top_end1;
  const int64_t x1 = quad->view_x1, d1 = quad->depth1;
  const int64_t x2 = quad->view_x2, d2 = quad->depth2;
  const int64_t cx = quad->cut_x, cd = quad->cut_depth;
  const int64_t a = width, b = height;

  if (X1 == X2) return;
  if (pixels == nullptr || a <= 0 || b <= 0) return;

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
      if (den == 0) return;  // the cut end coincides with the kept one: no face left
      v = num / den;
      s = a - v;
    } else {
      int64_t num, den;
      if (d2 - cd > abs64(cx - x2)) {
        num = (d1 - d2) * a, den = cd - d2;
      } else {
        num = (x1 - x2) * a, den = cx - x2;
      }
      if (den == 0) return;
      v = num / den;
      s = 0;
    }
  }

  // Column mapping: perspective (K, W) or, parallel to the screen, a 16.16 step du.
  const bool parallel = d1 == d2;
  int64_t K = 0, W = 0, du = 0;
  if (!parallel) {
    K = ((x1 - x2) * 65536) / (d1 - d2);
    W = (-(v * d2) * 256) / (d1 - d2);
  } else if (X1 - X2 + 1 != 0) {  // 0 only for a face seen from behind, which draws nothing
    du = (v * 65536) / (X1 - X2 + 1);
  }

  // Edges in 17.15 fixed point, starting at column X2.
  const int64_t dB = ((B1 - B2) * 32768) / (X1 - X2);
  const int64_t dT = ((T1 - T2) * 32768) / (X1 - X2);
  int64_t Bf = (B2 + 1) * 32768;
  int64_t Tf = (T2 + 1) * 32768;

  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return;

  int64_t U = 0;
  int64_t first = X2;
  if (X2 < VIEW_LEFT) {
    Bf += dB * (VIEW_LEFT - X2);
    Tf += dT * (VIEW_LEFT - X2);
    if (parallel) U = du * (VIEW_LEFT - X2);
    first = VIEW_LEFT;
  }
  // Column X1 itself is never drawn, nor anything right of the viewport.
  int64_t last = (X1 < VIEW_RIGHT + 1 ? X1 : VIEW_RIGHT + 1) - 1;

  // Plan every column: its texture column, its rows and where in the texture they start.
  const int64_t texture_rows = b * 65536;  // H must stay below this
  int columns = 0;
  for (int64_t i = first; i <= last; ++i, ++columns) {
    int64_t c;
    if (!parallel) {
      int64_t e = (i - 320) * 256 - K;
      if (e == 0) break;  // the ray runs along the face: the face ends here
      c = s + (W * (i - X2)) / e;
    } else {
      c = s + (U >> 16);
      U += du;
    }
    // Rounding (and odd cuts) can put c a column or so past the kept span: stay in the image.
    if (c < 0) c = 0;
    if (c > a - 1) c = a - 1;

    ColumnPlan& p = plan[columns];
    p.texels = pixels + c;
    plan_column[columns] = static_cast<int>(c);
    p.top = p.bottom = VIEW_TOP;  // no rows unless found below
    p.H = p.F = 0;
    const int64_t spread = ((Bf - Tf) >> 15) + 1;
    if (spread > 0) {
      const int64_t F = texture_rows / spread;
      int64_t ybot = Bf >> 15;
      if (ybot > VIEW_BOTTOM + 1) ybot = VIEW_BOTTOM + 1;
      int64_t ytop = Tf >> 15;
      int64_t H = 0;
      if (ytop < VIEW_TOP) {
        H = (VIEW_TOP - ytop) * F;
        ytop = VIEW_TOP;
      }
      // The texture's b rows are spread over one row more than is drawn, so H stays below
      // b x 65536; cutting the column where it would not is a guard only. It also keeps
      // every H that is used below 2^32.
      if (F > 0 && ybot > ytop) {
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
    Bf += dB;
    Tf += dT;
  }

  const bool top_down = work_screen.screen_orientation == -1;
  unsigned char* left = screen + first;
  if (shares_rows(columns)) {
    draw_shared_rows(left, top_down, columns, pixels, a);
  } else {
    draw_columns(left, top_down, columns, a);
  }
  release_work_screen();
}
