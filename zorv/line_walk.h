// The pixels of a straight line as draw_line stores them, for a caller that stores a line's
// pixels itself under a rule of its own. draw_line walks its sloped lines with this; its
// straight ones are spans of the same pixels.
#pragma once

// Calls plot(x, y) for every pixel of the line from (x1, y1) to (x2, y2), both ends included:
// along the longer axis one pixel a step, the other coordinate a 16.16 value starting half a
// pixel in, stepped by the slope truncated toward zero. Held in 64 bits, so coordinates far
// off the screen cannot overflow; on the screen the values are those of the 32-bit walk.
template <typename Plot>
inline void walk_line(int x1, int y1, int x2, int y2, Plot plot) {
  constexpr int FRACTION_BITS = 16;
  constexpr long long ONE = 1LL << FRACTION_BITS, HALF = ONE / 2;  // a pixel, half a pixel
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx > ady) {
    const int sx = dx > 0 ? 1 : -1;
    const long long slope = dy * ONE / adx;
    long long a = static_cast<long long>(y1) * ONE + HALF;
    for (int x = x1; x != x2; x += sx, a += slope) plot(x, static_cast<int>(a >> FRACTION_BITS));
  } else if (ady > 0) {
    const int sy = dy > 0 ? 1 : -1;
    const long long slope = dx * ONE / ady;
    long long a = static_cast<long long>(x1) * ONE + HALF;
    for (int y = y1; y != y2; y += sy, a += slope) plot(static_cast<int>(a >> FRACTION_BITS), y);
  }
  plot(x2, y2);
}
