// The SDL2 host's picture placement and pointer mapping (see sdl.h).
#include "platform/standin/host/sdl/sdl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace stand_in {

namespace {

// Division rounding towards minus infinity, so a point one pixel left of the picture is -1.
int64_t floor_div(int64_t a, int64_t b) {
  // C++ division drops the fraction towards zero: -1 / 3 gives 0 with a remainder, and the
  // differing signs then make it -1. An exact -3 / 3 stays -1.
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ViewRect fit_picture(int pic_w, int pic_h, int out_w, int out_h) {
  ViewRect r;
  // The empty rectangle tells the mapping functions below that there is no picture to map to.
  if (pic_w <= 0 || pic_h <= 0 || out_w <= 0 || out_h <= 0) return r;
  // The tighter side decides: 640x480 in 1920x1080 allows 3 across but 2 down, so it becomes
  // 1280x960 at 320, 60.
  int factor = std::min(out_w / pic_w, out_h / pic_h);
  if (factor >= 1) {
    r.w = pic_w * factor;
    r.h = pic_h * factor;
  } else if (static_cast<int64_t>(out_w) * pic_h <= static_cast<int64_t>(out_h) * pic_w) {
    // The cross products compare the two ratios without losing a fraction. For 640x480 in 500x400,
    // 240000 <= 256000, so the width fills the output and the height becomes 375.
    r.w = out_w;
    r.h = std::max(1, static_cast<int>(static_cast<int64_t>(out_w) * pic_h / pic_w));
  } else {
    r.h = out_h;
    // At least 1, since a side rounded down to 0 would count as no picture.
    r.w = std::max(1, static_cast<int>(static_cast<int64_t>(out_h) * pic_w / pic_h));
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

void output_to_picture(const ViewRect& view, int pic_w, int pic_h, int out_x, int out_y, int* pic_x,
                       int* pic_y) {
  // Without a placed picture the point passes through unchanged, which also avoids dividing by
  // zero.
  if (view.w <= 0 || view.h <= 0) {
    *pic_x = out_x;
    *pic_y = out_y;
    return;
  }
  *pic_x = static_cast<int>(floor_div(static_cast<int64_t>(out_x - view.x) * pic_w, view.w));
  *pic_y = static_cast<int>(floor_div(static_cast<int64_t>(out_y - view.y) * pic_h, view.h));
}

int window_to_output(int coordinate, int window_size, int output_size) {
  if (window_size <= 0 || window_size == output_size) return coordinate;
  return static_cast<int>(floor_div(static_cast<int64_t>(coordinate) * output_size, window_size));
}

// The middle of a pixel is pic_x + 1/2; doubling both sides of the fraction keeps that half in
// integers. At factor 2, pixel 3 covers outputs 6 and 7 of the view and gives 7.
void picture_to_output(const ViewRect& view, int pic_w, int pic_h, int pic_x, int pic_y, int* out_x,
                       int* out_y) {
  if (view.w <= 0 || view.h <= 0 || pic_w <= 0 || pic_h <= 0) {
    *out_x = pic_x;
    *out_y = pic_y;
    return;
  }
  *out_x = view.x + static_cast<int>(floor_div((2 * static_cast<int64_t>(pic_x) + 1) * view.w,
                                               2 * static_cast<int64_t>(pic_w)));
  *out_y = view.y + static_cast<int>(floor_div((2 * static_cast<int64_t>(pic_y) + 1) * view.h,
                                               2 * static_cast<int64_t>(pic_h)));
}

int output_to_window(int coordinate, int window_size, int output_size) {
  if (output_size <= 0 || window_size == output_size) return coordinate;
  // The nearest window unit: on a high-density display one unit spans several output pixels.
  int64_t c = coordinate, w = window_size, o = output_size;
  // Adding half the divisor before rounding down gives the nearest unit, ties going up: output 7
  // of 1600 in a window of 800 is 3.5, so 4.
  return static_cast<int>(floor_div(2 * c * w + o, 2 * o));
}

int opening_factor(int pic_w, int pic_h, int usable_w, int usable_h) {
  if (pic_w <= 0 || pic_h <= 0) return 1;
  // A negative size counts as no room, and 64 bits keep the tripling from overflowing.
  int64_t room_w = static_cast<int64_t>(std::max(usable_w, 0)) * 3 / 4;
  int64_t room_h = static_cast<int64_t>(std::max(usable_h, 0)) * 3 / 4;
  return static_cast<int>(std::max<int64_t>(1, std::min(room_w / pic_w, room_h / pic_h)));
}

int asked_factor(const char* value, std::string* message) {
  if (!value || !*value) return 0;
  char* end = nullptr;
  long n = std::strtol(value, &end, 10);
  // strtol alone would accept leading spaces or a sign, hence the digit test; the end test refuses
  // "2x". A number too large for long comes back as its limit and fails the range.
  if (*end == '\0' && value[0] >= '0' && value[0] <= '9' && n >= 1 && n <= max_asked_factor)
    return static_cast<int>(n);
  *message = std::string("KORVATH_SCALE=") + value + " is not a whole factor from 1 to " +
             std::to_string(max_asked_factor);
  return -1;
}

}  // namespace stand_in
