// The SDL2 host's picture placement and pointer mapping (see sdl_view.h).
#include "platform/standin/host/sdl/sdl_view.h"

#include <algorithm>
#include <cstdint>

namespace stand_in {

namespace {

// Division rounding towards minus infinity, so a point one pixel left of the picture is -1.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ViewRect fit_picture(int pic_w, int pic_h, int out_w, int out_h) {
  ViewRect r;
  if (pic_w <= 0 || pic_h <= 0 || out_w <= 0 || out_h <= 0) return r;
  int factor = std::min(out_w / pic_w, out_h / pic_h);
  if (factor >= 1) {
    r.w = pic_w * factor;
    r.h = pic_h * factor;
  } else if (int64_t(out_w) * pic_h <= int64_t(out_h) * pic_w) {
    r.w = out_w;
    r.h = std::max(1, int(int64_t(out_w) * pic_h / pic_w));
  } else {
    r.h = out_h;
    r.w = std::max(1, int(int64_t(out_h) * pic_w / pic_h));
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

void output_to_picture(const ViewRect& view, int pic_w, int pic_h, int out_x, int out_y, int* pic_x,
                       int* pic_y) {
  if (view.w <= 0 || view.h <= 0) {
    *pic_x = out_x;
    *pic_y = out_y;
    return;
  }
  *pic_x = int(floor_div(int64_t(out_x - view.x) * pic_w, view.w));
  *pic_y = int(floor_div(int64_t(out_y - view.y) * pic_h, view.h));
}

int window_to_output(int coordinate, int window_size, int output_size) {
  if (window_size <= 0 || window_size == output_size) return coordinate;
  return int(floor_div(int64_t(coordinate) * output_size, window_size));
}

}  // namespace stand_in
