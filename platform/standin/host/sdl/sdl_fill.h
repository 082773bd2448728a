// "fill": the picture as large as the screen allows in its proportions, and still sharp. The
// picture is scaled in two steps: nearest to the next whole factor at or above that size,
// then linearly down to it, so a picture pixel keeps its colour inside its block and only the
// block edges are blended. Internal to the SDL host and its tests (sdl_fill.cpp).
//
// The surface way of SdlScreen does both steps in one pass over tables (fill_axis, fill_rows);
// the renderer way draws the first step into a target texture and lets the renderer's linear
// scaling do the second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/standin/host/sdl/sdl.h"

namespace stand_in {

// How full screen shows the picture: "fill" (the default) or "sharp" (whole factors only, as
// the window always does).
enum class ShowWay { sharp, fill };

// KORVATH_FULL_SCREEN's value: fill for unset or empty, else "fill" or "sharp"; anything else
// gives fill with *message set.
ShowWay full_screen_way(const char* value, std::string* message);
const char* way_name(ShowWay way);

// The picture (pic_w x pic_h) in an output of out_w x out_h pixels, centred, as large as fits
// in its proportions (rounded down).
ViewRect fill_picture(int pic_w, int pic_h, int out_w, int out_h);

// The whole factor of the first step: the smallest at which the picture is at least as large
// as the view (at least 1).
int fill_factor(int pic_w, int pic_h, const ViewRect& view);

// One axis of the second step. For output pixel i: the picture pixels `a` and `b` whose
// blocks hold the two samples the linear scale mixes, and the share of `b` in 256ths
// (0 when one picture pixel alone gives the colour).
//
// The sample point of output pixel i, in pixels of the first step's picture (size = pic *
// factor), is u = (i + 1/2) * size / view - 1/2, held to [0, size - 1], taken in 256ths
// rounded down: its two neighbours floor(u) and floor(u) + 1 (the last one at the end), the
// share that of the fraction.
struct FillAxis {
  std::vector<int> a, b;
  std::vector<uint16_t> share;
};
void fill_axis(int pic, int factor, int view, FillAxis* out);

// Output rows [y0, y1) and columns [x0, x1) of the view (relative to it) from the picture's
// colours (0x00RRGGBB words, pic_w a row): each channel of the four picture pixels mixed as
// (left * (256 - sx) + right * sx) per row, then the two rows as (top * (256 - sy) + bottom *
// sy + 32768) / 65536, rounded down. `out` is output pixel (x0, y0); `pitch` words a row.
void fill_rows(const uint32_t* picture, int pic_w, const FillAxis& columns, const FillAxis& rows,
               int x0, int x1, int y0, int y1, uint32_t* out, size_t pitch);

}  // namespace stand_in
