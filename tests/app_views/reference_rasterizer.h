// A plain reference for the textured wall rasterizer: every pixel of the viewport is decided
// on its own, straight from the face's formulas in closed form (edges, texture column and
// texture row at that column and row), with nothing carried from one column or row to the
// next. It shares only its inputs with the rasterizer under test. Draws into a plain
// 640 x 400 buffer, row 0 first.
#pragma once

#include <cstdint>

#include "app/projection.h"
#include "app/rasterizer.h"
#include "zorv/zorv.h"

namespace reference {

// What a face keeps the same for all its pixels.
struct Face {
  int64_t X1, X2, B2, T2, a, b;
  bool parallel;
  int64_t v, s;      // texture columns kept, first of them
  int64_t K, W, du;  // perspective mapping, or the linear step
  int64_t dB, dT;    // edge steps per column, 17.15
  int64_t stop;      // first column whose perspective divisor is zero (ends the face), or none
};

inline int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// False when the face draws nothing at all.
inline bool face_of(const WallQuad& q, int width, int height, Face* f) {
  const int64_t X1 = q.x_end1, B1 = q.bottom_end1, X2 = q.x_end2, B2 = q.bottom_end2;
  const int64_t T2 = q.top_end2, T1 = q.top_end1;
  const int64_t x1 = q.view_x1, d1 = q.depth1, x2 = q.view_x2, d2 = q.depth2;
  const int64_t cx = q.cut_x, cd = q.cut_depth;
  const int64_t a = width, b = height;
  if (X1 == X2 || a <= 0 || b <= 0) return false;
  f->X1 = X1, f->X2 = X2, f->B2 = B2, f->T2 = T2, f->a = a, f->b = b;

  if (cx == x2 && cd == d2) {
    f->v = a, f->s = 0;  // nothing cut: the whole image
  } else if (d2 == 8) {  // end 2 cut: the last v columns
    const bool by_depth = d1 - cd > magnitude(cx - x1);
    const int64_t den = by_depth ? cd - d1 : cx - x1;
    if (den == 0) return false;
    f->v = (by_depth ? (8 - d1) * a : (x2 - x1) * a) / den;
    f->s = a - f->v;
  } else {  // end 1 cut: the first v columns
    const bool by_depth = d2 - cd > magnitude(cx - x2);
    const int64_t den = by_depth ? cd - d2 : cx - x2;
    if (den == 0) return false;
    f->v = (by_depth ? (d1 - d2) * a : (x1 - x2) * a) / den;
    f->s = 0;
  }

  f->parallel = d1 == d2;
  f->K = f->W = f->du = 0;
  f->stop = INT64_MAX;
  if (!f->parallel) {
    f->K = ((x1 - x2) * 65536) / (d1 - d2);
    f->W = (-(f->v * d2) * 256) / (d1 - d2);
    // (i - 320) * 256 - K is zero only where K is a multiple of 256.
    if (f->K % 256 == 0) f->stop = 320 + f->K / 256;
  } else if (X1 - X2 + 1 != 0) {
    f->du = (f->v * 65536) / (X1 - X2 + 1);
  }
  f->dB = ((B1 - B2) * 32768) / (X1 - X2);
  f->dT = ((T1 - T2) * 32768) / (X1 - X2);
  return true;
}

// Column i of a face in closed form: its texture column, the rows its edges bound and the
// texture rows per screen row (16.16). Not drawn at all when `drawn` is false.
struct Column {
  bool drawn;
  int64_t c, top, bottom, F;
};

inline Column column_of(const Face& f, int64_t i) {
  Column col = {false, 0, 0, 0, 0};
  const int64_t first = f.X2 > VIEW_LEFT ? f.X2 : int64_t{VIEW_LEFT};
  const int64_t end =
      f.X1 < VIEW_RIGHT + 1 ? f.X1 : int64_t{VIEW_RIGHT + 1};  // column X1 never drawn
  if (i < first || i >= end) return col;
  if (f.stop >= first && f.stop <= i) return col;
  if (f.parallel) {
    col.c = f.s + ((f.du * (i - f.X2)) >> 16);
  } else {
    col.c = f.s + (f.W * (i - f.X2)) / ((i - 320) * 256 - f.K);
  }
  if (col.c < 0) col.c = 0;
  if (col.c > f.a - 1) col.c = f.a - 1;
  const int64_t Bf = (f.B2 + 1) * 32768 + f.dB * (i - f.X2);
  const int64_t Tf = (f.T2 + 1) * 32768 + f.dT * (i - f.X2);
  const int64_t spread = ((Bf - Tf) >> 15) + 1;
  if (spread <= 0) return col;
  col.drawn = true;
  col.top = Tf >> 15;
  col.bottom = Bf >> 15;
  col.F = f.b * 65536 / spread;
  return col;
}

// The texel index of pixel (i, y) of the column, or -1 when the face leaves it alone.
inline int64_t texel_at(const Face& f, const Column& col, int64_t y) {
  if (!col.drawn || y < VIEW_TOP || y > VIEW_BOTTOM || y < col.top || y >= col.bottom) return -1;
  const int64_t row = ((y - col.top) * col.F) >> 16;
  if (row >= f.b) return -1;  // never reads past the image's last row
  return col.c + f.a * row;
}

inline void textured_wall(const WallQuad* quad, const unsigned char* pixels, int width, int height,
                          unsigned char* screen) {
  Face f;
  if (pixels == nullptr || !face_of(*quad, width, height, &f)) return;
  for (int i = VIEW_LEFT; i <= VIEW_RIGHT; ++i) {
    const Column col = column_of(f, i);
    for (int y = VIEW_TOP; y <= VIEW_BOTTOM; ++y) {
      const int64_t t = texel_at(f, col, y);
      if (t >= 0) screen[y * SCREEN_WIDTH + i] = pixels[t];
    }
  }
}

}  // namespace reference
