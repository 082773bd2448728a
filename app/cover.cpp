// The cover buffer and the fill of what it leaves open.
//
// A column's covered rows stay one interval as long as every face's rows in it touch or overlap
// the rows already covered there; the faces of the 3D view do, since each of their columns
// holds the horizon row. A face that would not is refused whole, before anything of it is
// drawn, and the caller paints the frame in order instead.
#include "app/cover.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/row_strips.h"
#include "app/row_tiles.h"
#include "app/columns.h"
#include "app/rasterizer.h"
#include "zorv/zorv.h"

CoverRows cover;

void clear_cover() {
  for (int n = 0; n < VIEW_WIDTH; ++n) {
    cover.top[n] = VIEW_BOTTOM + 1;
    cover.bottom[n] = VIEW_TOP;
  }
}

int take_uncovered_pieces(int first, int columns, bool* whole) {
  const int cover_first = first - VIEW_LEFT;
  Piece* pieces = face_plan.pieces;
  int count = 0;
  *whole = true;
  for (int n = 0; n < columns; ++n) {
    const ColumnPlan p = planned_column(n);
    if (p.top >= p.bottom) continue;
    const int c = cover_first + n;
    const int top = cover.top[c], bottom = cover.bottom[c];
    if (top >= bottom) {
      pieces[count++] = {n, p.top, p.bottom};
      cover.top[c] = static_cast<short>(p.top);
      cover.bottom[c] = static_cast<short>(p.bottom);
      continue;
    }
    if (p.top < top) {
      pieces[count++] = {n, p.top, p.bottom < top ? p.bottom : top};
      cover.top[c] = static_cast<short>(p.top);
    }
    if (p.bottom > bottom) {
      pieces[count++] = {n, p.top > bottom ? p.top : bottom, p.bottom};
      cover.bottom[c] = static_cast<short>(p.bottom);
    }
    *whole = false;
  }
  return count;
}

// Sixteen columns a step, with no branch inside a step, which the compiler turns into a few
// vector comparisons.
bool box_is_covered(int left, int top, int right, int bottom) {
  if (left < VIEW_LEFT || right > VIEW_RIGHT || left > right) return false;
  // Rows beyond the viewport are never covered, so the rows can be held as the cover's shorts.
  const short t = static_cast<short>(std::clamp(top, VIEW_TOP - 1, VIEW_BOTTOM + 1));
  const short b = static_cast<short>(std::clamp(bottom, VIEW_TOP - 1, VIEW_BOTTOM + 1));
  int c = left - VIEW_LEFT;
  const int end = right - VIEW_LEFT + 1;
  for (; c + 16 <= end; c += 16) {
    short open = 0;
    for (int k = 0; k < 16; ++k) {
      open |= static_cast<short>((cover.top[c + k] > t) | (cover.bottom[c + k] <= b));
    }
    if (open != 0) return false;
  }
  for (; c < end; ++c) {
    if (t < cover.top[c] || b >= cover.bottom[c]) return false;
  }
  return true;
}

// Eight columns at a time, down the rows: where a row misses the covered rows in all eight
// columns the group is one word, where it meets them in all eight it is skipped, and only the
// few rows an edge of the covered rows crosses are looked at column by column.
void fill_uncovered(unsigned char value) {
#if defined(__wasm_simd128__)
  enum { GROUP = 16 };  // one 128-bit store a row
#else
  enum { GROUP = 8 };
#endif
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return;
  const int widest = widest_column_path();
  const bool top_down = work_screen.screen_orientation == -1;
  if ((widest >= AVX512_TILES &&
       fill_open_rows(screen, top_down, cover.top, cover.bottom, value)) ||
      (widest >= AVX2_STRIPS &&
       fill_open_strips(screen, top_down, cover.top, cover.bottom, value))) {
    release_work_screen();
    return;
  }
  const ptrdiff_t pitch = work_screen.screen_orientation == -1 ? SCREEN_WIDTH : -SCREEN_WIDTH;
  unsigned char* top_left = row_address(screen + VIEW_LEFT, pitch > 0, VIEW_TOP);
  unsigned char word[GROUP];
  std::memset(word, value, GROUP);
  for (int first = 0; first < VIEW_WIDTH; first += GROUP) {
    const int width = first + GROUP <= VIEW_WIDTH ? GROUP : VIEW_WIDTH - first;
    // Row y is uncovered in column c when y < above[c] or y >= below[c].
    int above[GROUP], below[GROUP];
    int min_above = VIEW_BOTTOM + 1, max_above = VIEW_TOP, min_below = VIEW_BOTTOM + 1,
        max_below = VIEW_TOP;
    for (int k = 0; k < width; ++k) {
      const int c = first + k;
      const bool empty = cover.top[c] >= cover.bottom[c];
      above[k] = empty ? VIEW_BOTTOM + 1 : cover.top[c];
      below[k] = empty ? VIEW_BOTTOM + 1 : cover.bottom[c];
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
          for (int y = from; y < to; ++y, out += pitch) std::memcpy(out, word, GROUP);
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
