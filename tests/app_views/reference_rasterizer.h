// The rasterizer's column-by-column form, one column at a time from top to bottom, kept as
// the reference that the faster rasterizer must match pixel for pixel. Draws into a plain
// 640 x 400 buffer, row 0 first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/views.h"
#include "zorv/zorv.h"

namespace reference {

enum { kLeft = 32, kRight = 608, kTop = 32, kBottom = 368 };

inline void textured_wall(const WallQuad* quad, const unsigned char* pixels, int width, int height,
                          unsigned char* screen) {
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
      if (d1 - cd > std::llabs(cx - x1)) {
        num = (8 - d1) * a, den = cd - d1;
      } else {
        num = (x2 - x1) * a, den = cx - x1;
      }
      if (den == 0) return;  // the cut end coincides with the kept one: no face left
      v = num / den;
      s = a - v;
    } else {
      int64_t num, den;
      if (d2 - cd > std::llabs(cx - x2)) {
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

  const bool top_down = true;
  const ptrdiff_t pitch = SCREEN_WIDTH;

  int64_t U = 0;
  int64_t first = X2;
  if (X2 < kLeft) {
    Bf += dB * (kLeft - X2);
    Tf += dT * (kLeft - X2);
    if (parallel) U = du * (kLeft - X2);
    first = kLeft;
  }
  // Column X1 itself is never drawn, nor anything right of the viewport.
  const int64_t last = (X1 < kRight + 1 ? X1 : kRight + 1) - 1;

  const int64_t texture_rows = b * 65536;  // H must stay below this
  for (int64_t i = first; i <= last; ++i) {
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

    const int64_t spread = ((Bf - Tf) >> 15) + 1;
    if (spread > 0) {
      const int64_t F = texture_rows / spread;
      int64_t ybot = Bf >> 15;
      if (ybot > kBottom + 1) ybot = kBottom + 1;
      int64_t ytop = Tf >> 15;
      int64_t H = 0;
      if (ytop < kTop) {
        H = (kTop - ytop) * F;
        ytop = kTop;
      }
      // The texture's b rows are spread over one row more than is drawn, so H stays below
      // b x 65536; cutting the column where it would not is a guard only.
      if (F > 0 && ybot > ytop) {
        int64_t rows_left = H < texture_rows ? (texture_rows - 1 - H) / F + 1 : 0;
        if (ybot - ytop > rows_left) ybot = ytop + rows_left;
      }
      if (ybot > ytop) {
        const unsigned char* texels = pixels + c;
        const int64_t memory_row = top_down ? ytop : (SCREEN_HEIGHT - 1) - ytop;
        unsigned char* out = screen + memory_row * SCREEN_WIDTH + i;
        for (int64_t y = ytop; y < ybot; ++y) {
          *out = texels[a * (H >> 16)];
          H += F;
          out += pitch;
        }
      }
    }
    Bf += dB;
    Tf += dT;
  }
}

}  // namespace reference
