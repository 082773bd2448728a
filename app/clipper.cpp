// The viewport clipper both views draw through: four Sutherland-Hodgman stages (y <= d,
// y >= -d, x <= c, x >= -c) over a closed integer polygon, the last stage also moving the
// result to the screen. The stages alternate between the caller's array and one fixed
// working buffer, so nothing is allocated.
//
// The intersection forms are fixed per stage and truncate toward zero; which end of an edge
// they start from matters (the two edges of a segment can meet a line one pixel apart). The
// products are taken in 64 bits: for every coordinate the views produce they fit in 32 bits and
// give the same points, and for larger input they still cannot wrap into a point off the line.
#include "app/clipper.h"

#include <climits>
#include <cstdint>

namespace {

enum { WORK_INTS = 76 };

enum Stage { BELOW_TOP, ABOVE_BOTTOM, LEFT_OF_RIGHT, RIGHT_OF_LEFT };

struct ClipFrame {
  int a, b, c, d;
};

// Where a point lies against the stage's line: positive inside, 0 on it, negative outside.
int64_t side(Stage stage, const ClipFrame& f, int x, int y) {
  switch (stage) {
    case BELOW_TOP:
      return int64_t{f.d} - y;
    case ABOVE_BOTTOM:
      return int64_t{y} + f.d;
    case LEFT_OF_RIGHT:
      return int64_t{f.c} - x;
    case RIGHT_OF_LEFT:
      return int64_t{x} + f.c;
  }
  return 0;
}

// The point where the edge from (px, py) to (qx, qy) meets the stage's line; the ends lie
// strictly on opposite sides, so the divisor is never zero.
void intersect(Stage stage, const ClipFrame& f, int px, int py, int qx, int qy, int* x, int* y) {
  int64_t dx = int64_t{px} - qx;
  int64_t dy = int64_t{py} - qy;
  switch (stage) {
    case BELOW_TOP:
      *x = static_cast<int>(px + dx * (f.d - int64_t{py}) / dy);
      *y = f.d;
      return;
    case ABOVE_BOTTOM:
      *x = static_cast<int>(px - dx * (f.d + int64_t{py}) / dy);
      *y = -f.d;
      return;
    case LEFT_OF_RIGHT:
      *x = f.c;
      *y = static_cast<int>(py + (f.c - int64_t{px}) * dy / dx);
      return;
    case RIGHT_OF_LEFT:
      *x = f.a - f.c;
      *y = static_cast<int>(f.b + py - (px + int64_t{f.c}) * dy / dx);
      return;
  }
}

// One stage from `in` (m vertices, the last repeating the first) to `out`; returns the ints
// written, closing copy included. `capacity` bounds the ints written into `out`; a result that
// would not fit loses its extra vertices rather than running past the buffer.
int clip_stage(Stage stage, const ClipFrame& f, const int* in, int m, int* out, int capacity) {
  bool translate = stage == RIGHT_OF_LEFT;
  int n = 0;
  auto emit = [&](int x, int y) {
    if (n + 4 > capacity) return;  // keep room for the closing copy
    out[n] = x;
    out[n + 1] = y;
    n += 2;
  };
  for (int i = 0; i <= m - 2; ++i) {
    int p = i == 0 ? m - 2 : i - 1;
    int px = in[2 * p], py = in[2 * p + 1];
    int qx = in[2 * i], qy = in[2 * i + 1];
    int64_t sp = side(stage, f, px, py);
    int64_t sq = side(stage, f, qx, qy);
    // A vertex on the line is inside and never makes an intersection.
    if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
      int x, y;
      intersect(stage, f, px, py, qx, qy, &x, &y);
      emit(x, y);
    }
    if (sq >= 0) {
      if (translate) {
        emit(f.a + qx, f.b + qy);
      } else {
        emit(qx, qy);
      }
    }
  }
  // Close the result with its first vertex. An empty last stage still leaves one vertex (what
  // the caller's array already holds there), which draws nothing.
  if (n == 0) return translate ? 2 : 0;
  out[n] = out[0];
  out[n + 1] = out[1];
  return n + 2;
}

}  // namespace

void clip_to_viewport(int* count, int* vertices, int a, int b, int c, int d) {
  int work[WORK_INTS];
  ClipFrame f{a, b, c, d};
  int m = *count / 2;
  if (m < 2) {  // not even one vertex and its closing copy
    *count = 0;
    return;
  }
  // The caller's array holds the largest result by contract (a segment gives at most 12
  // ints); only the working buffer's size is known here.
  const int caller_capacity = INT_MAX / 2;

  int n = clip_stage(BELOW_TOP, f, vertices, m, work, WORK_INTS);
  if (n < 6) {
    *count = 0;
    return;
  }
  n = clip_stage(ABOVE_BOTTOM, f, work, n / 2, vertices, caller_capacity);
  if (n < 6) {
    *count = 0;
    return;
  }
  n = clip_stage(LEFT_OF_RIGHT, f, vertices, n / 2, work, WORK_INTS);
  if (n < 6) {
    *count = 0;
    return;
  }
  // No early stop here: an empty last stage still leaves its one closing vertex.
  *count = clip_stage(RIGHT_OF_LEFT, f, work, n / 2, vertices, caller_capacity);
}
