// Where the SDL2 host puts the desktop's picture in its window, and how a pointer position in
// the window goes back to picture pixels. Plain arithmetic, apart from SDL so tests can check
// it without a display.
#pragma once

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

}  // namespace stand_in
