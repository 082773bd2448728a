// Where the SDL2 host puts the desktop's picture in its window, and how a pointer position in
// the window goes back to picture pixels. Plain arithmetic, apart from SDL so tests can check
// it without a display.
#pragma once

#include <string>

namespace stand_in {

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The picture (pic_w x pic_h) in an output of out_w x out_h pixels, centred with its aspect
// kept: scaled by the largest whole factor that fits, so every pixel stays the same size; an
// output smaller than the picture gets it shrunk to fit instead.
ViewRect fit_picture(int pic_w, int pic_h, int out_w, int out_h);

// A point of the output back to the picture pixel under it (rounded down). Points left of or
// above the picture give negative values and points beyond it values past its size, as the
// platform reports pointer positions outside the client area.
void output_to_picture(const ViewRect& view, int pic_w, int pic_h, int out_x, int out_y, int* pic_x,
                       int* pic_y);

// A window coordinate to an output pixel (they differ on high-density displays).
int window_to_output(int coordinate, int window_size, int output_size);

// The other way: the output point at the middle of a picture pixel, and the window coordinate
// nearest an output pixel. Back through window_to_output and output_to_picture they give the
// same picture pixel wherever one window unit is no larger than a picture pixel.
void picture_to_output(const ViewRect& view, int pic_w, int pic_h, int pic_x, int pic_y, int* out_x,
                       int* out_y);
int output_to_window(int coordinate, int window_size, int output_size);

// The whole factor a window opens at: the largest at which the picture fits in three quarters
// of the area given (the display's usable area, in output pixels), and at least 1.
int opening_factor(int pic_w, int pic_h, int usable_w, int usable_h);

// Bounds of the factor a user may ask for.
constexpr int max_asked_factor = 8;

// KORVATH_SCALE's value as a factor: 0 when unset or empty (the opening factor then applies),
// -1 with *message set when it is not a whole number from 1 to max_asked_factor.
int asked_factor(const char* value, std::string* message);

}  // namespace stand_in
