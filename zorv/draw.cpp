// The pen and the drawing primitives of the work screen.
//
// Every primitive that stores pixels brackets its stores with acquire/release: the full-screen
// backend needs it, and the windowed backend's acquire is a stored address with a release that
// does nothing, so one path serves both. Coordinates outside the work screen store nothing;
// the check is made once per span or point, never per byte.
#include <cstring>

#include "zorv/line_walk.h"
#include "zorv/pixel_address.h"
#include "zorv/backend.h"

PenState pen_state = {};

namespace {

unsigned char pen_byte() { return static_cast<unsigned char>(pen_state.pen_pixel & 0xFF); }

void select_color(int color) {
  if (color >= 0) set_pen_color(color);
}

// A computed end coordinate (x + w - 1 and the like) held in a range where the next step
// cannot overflow; anything beyond the screen stays beyond it.
int screen_coordinate(long long value) {
  if (value < -2) return -2;
  if (value > SCREEN_WIDTH + 2) return SCREEN_WIDTH + 2;
  return static_cast<int>(value);
}

}  // namespace

void set_pen_color(int color) {
  if (color == pen_state.pen_color) return;
  pen_state.pen_color = color;
  if (color == 511) {
    pen_state.pen_pixel = 0;
  } else if (color == 256) {
    pen_state.pen_pixel = 255;
  } else {
    pen_state.pen_pixel = color;
  }
}

void clear_work_screen() {
  int kept = pen_state.pen_color;
  text_state.console_x = 0;
  text_state.console_y = 0;
  set_pen_color(0);
  if (unsigned char* screen = acquire_work_screen()) {
    // The whole drawing buffer, margins included.
    std::memset(screen - work_screen.work_offset, pen_byte(),
                static_cast<std::size_t>(work_screen.buffer_size));
    release_work_screen();
  }
  set_pen_color(kept);
}

void plot_point(int x, int y, int color) {
  select_color(color);
  if (!on_work_screen(x, y)) return;
  unsigned char* screen = acquire_work_screen();
  if (!screen) return;
  store_pixel(pixel_address(screen, x, y), pen_byte());
  release_work_screen();
}

void draw_hline(int x1, int y, int x2, int color) {
  select_color(color);
  // Either direction stores the same pixels, so the span is walked left to right.
  int left = x1 < x2 ? x1 : x2;
  int right = x1 < x2 ? x2 : x1;
  if (left < 0) left = 0;
  if (right > SCREEN_WIDTH - 1) right = SCREEN_WIDTH - 1;
  if (left > right || y < 0 || y >= SCREEN_HEIGHT) return;
  unsigned char* screen = acquire_work_screen();
  if (!screen) return;
  store_span(pixel_address(screen, left, y), right - left + 1, pen_byte());
  release_work_screen();
}

void draw_vline(int x, int y1, int y2, int color) {
  select_color(color);
  int top = y1 < y2 ? y1 : y2;
  int bottom = y1 < y2 ? y2 : y1;
  if (top < 0) top = 0;
  if (bottom > SCREEN_HEIGHT - 1) bottom = SCREEN_HEIGHT - 1;
  if (top > bottom || x < 0 || x >= SCREEN_WIDTH) return;
  unsigned char* screen = acquire_work_screen();
  if (!screen) return;
  unsigned char* at = pixel_address(screen, x, top);
  std::ptrdiff_t step = logical_row_step();
  unsigned char value = pen_byte();
  for (int y = top; y <= bottom; ++y, at += step) store_pixel(at, value);
  release_work_screen();
}

void draw_line(int x1, int y1, int x2, int y2, int color) {
  select_color(color);
  // Straight lines are spans of the walk's pixels.
  if (x1 == x2) {
    draw_vline(x1, y1, y2, -1);
    return;
  }
  if (y1 == y2) {
    draw_hline(x1, y1, x2, -1);
    return;
  }
  // A line whose bounding box misses the screen stores nothing: skip its walk.
  if ((x1 < 0 && x2 < 0) || (x1 >= SCREEN_WIDTH && x2 >= SCREEN_WIDTH) || (y1 < 0 && y2 < 0) ||
      (y1 >= SCREEN_HEIGHT && y2 >= SCREEN_HEIGHT)) {
    return;
  }
  walk_line(x1, y1, x2, y2, [](int x, int y) { plot_point(x, y, -1); });
}

void draw_box(int x, int y, int width, int height, int color) {
  select_color(color);
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  int right = screen_coordinate(static_cast<long long>(x) + width - 1);
  int bottom = screen_coordinate(static_cast<long long>(y) + height - 1);
  draw_hline(x, y, right, -1);
  draw_hline(x, bottom, right, -1);
  draw_vline(x, y, bottom, -1);
  draw_vline(right, y, bottom, -1);
}

void fill_box(int x, int y, int width, int height, int color) {
  select_color(color);
  int right = screen_coordinate(static_cast<long long>(x) + width - 1);
  // Rows off the screen would store nothing; they are not visited.
  long long first = y < 0 ? 0 : y;
  long long last = static_cast<long long>(y) + height - 1;
  if (last > SCREEN_HEIGHT - 1) last = SCREEN_HEIGHT - 1;
  for (long long row = first; row <= last; ++row) {
    draw_hline(x, static_cast<int>(row), right, -1);
  }
}

void draw_polyline(int count, const int* points, int color) {
  select_color(color);
  for (int i = 0; i + 1 < count; ++i) {
    draw_line(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3], -1);
  }
}
