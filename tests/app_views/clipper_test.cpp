// The viewport clipper: exact results for the shapes the views give it, and properties over
// many random segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/clipper.h"

namespace {

// Feeds closed polygons to clip_to_viewport and checks the list it leaves behind. A segment goes
// in as a path out and back, three vertices held in six ints, and the count, which is in ints and
// not vertices, is rewritten in place along with the points. Input is relative to the viewport's
// centre; output is moved by (320, 200), so the half extents 288 and 168 give columns 32..608 and
// rows 32..368. The fixed tables pin exact rounding and vertex order, while the random test checks
// only properties that hold for any segment.
std::vector<int> clip_segment(int x1, int y1, int x2, int y2) {
  int points[20] = {x1, y1, x2, y2, x1, y1};
  int count = 6;
  clip_to_viewport(&count, points, 320, 200, 288, 168);
  return std::vector<int>(points, points + count);
}

struct SegmentCase {
  const char* what;
  int x1, y1, x2, y2;
  std::vector<int> expected;
};

TEST(Clipper, SegmentsGiveTheirExactResults) {
  // A cut is rounded from the end its edge starts at, so the two passes can differ by a pixel. For
  // (0, 0) to (3, 200) at y = 168, going out gives 0 + 2.52, cut to 2 (322); coming back gives 3 -
  // 0.48, whose offset is cut to 0 (323).
  const SegmentCase table[] = {
      // clang-format off
      {"wholly inside", -100, 0, 100, 50, {220, 200, 420, 250, 220, 200}},
      {"wholly below", -10, 170, 10, 300, {}},
      {"one end on the bottom line, one below", 0, 168, 0, 200, {}},
      {"crossing the right edge", 0, 0, 400, 0, {608, 200, 320, 200, 608, 200, 608, 200}},
      {"crossing the bottom edge, truncated", 0, 0, 3, 200,
       {323, 368, 320, 200, 322, 368, 323, 368}},
      {"crossing the top edge, truncated", 0, 0, -3, -200,
       {317, 32, 320, 200, 318, 32, 317, 32}},
      {"crossing the right edge, truncated", 0, 0, 400, 3,
       {608, 203, 320, 200, 608, 202, 608, 203}},
      {"crossing the left edge, truncated", 0, 0, -400, -3,
       {32, 197, 320, 200, 32, 198, 32, 197}},
      {"on the corners", -288, -168, 288, 168, {32, 32, 608, 368, 32, 32}},
      // clang-format on
  };
  for (const SegmentCase& c : table) {
    EXPECT_EQ(clip_segment(c.x1, c.y1, c.x2, c.y2), c.expected) << c.what;
  }
}

TEST(Clipper, AnEmptyLastStageLeavesOneVertex) {
  // Wholly left of x = -288 but inside the other bounds: count 2, which draws nothing.
  int points[20] = {-400, 0, -300, 10, -400, 0};
  int count = 6;
  clip_to_viewport(&count, points, 320, 200, 288, 168);
  EXPECT_EQ(count, 2);
}

TEST(Clipper, APolygonAroundTheViewportBecomesTheViewport) {
  int points[20] = {-400, -400, 400, -400, 400, 400, -400, 400, -400, -400};
  int count = 10;
  clip_to_viewport(&count, points, 320, 200, 288, 168);
  ASSERT_EQ(count, 10);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < count; i += 2) got.emplace_back(points[i], points[i + 1]);
  EXPECT_EQ(got.front(), got.back());
  got.pop_back();
  // Sorting keeps the test independent of which corner comes first and of the winding.
  std::sort(got.begin(), got.end());
  std::vector<std::pair<int, int>> corners = {{32, 32}, {32, 368}, {608, 32}, {608, 368}};
  EXPECT_EQ(got, corners);
}

TEST(Clipper, TooShortPolygonsLeaveNothing) {
  int points[20] = {5, 5, 5, 5};
  for (int count : {0, 2, 4}) {
    // The clipper writes through the pointer, so each round passes a copy.
    int n = count;
    clip_to_viewport(&n, points, 320, 200, 288, 168);
    EXPECT_EQ(n, 0) << count;
  }
}

// Random segments over a wide range: results stay closed, inside the viewport, within two
// pixels of the segment (one stage's truncation feeds the next), at most six vertices;
// segments wholly inside come back unchanged.
TEST(Clipper, RandomSegmentsStayInsideAndOnTheirLine) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> wide(-50000, 50000), near(-400, 400);
  int max_count = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    auto& d = trial % 2 ? wide : near;
    // Near trials have y within -100..100, so they can cross only the left and right edges; the
    // wide ones reach all four.
    int x1 = d(rng), y1 = d(rng) / 4, x2 = d(rng), y2 = d(rng) / 4;
    std::vector<int> r = clip_segment(x1, y1, x2, y2);
    int count = static_cast<int>(r.size());
    max_count = std::max(max_count, count);
    ASSERT_LE(count, 12);
    bool inside1 = std::abs(x1) <= 288 && std::abs(y1) <= 168;
    bool inside2 = std::abs(x2) <= 288 && std::abs(y2) <= 168;
    if (inside1 && inside2) {
      ASSERT_EQ(r, (std::vector<int>{320 + x1, 200 + y1, 320 + x2, 200 + y2, 320 + x1, 200 + y1}));
    }
    // Nothing or a lone vertex has no closing point to compare.
    if (count < 6) continue;
    ASSERT_EQ(r[0], r[count - 2]);
    ASSERT_EQ(r[1], r[count - 1]);
    double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    for (int i = 0; i < count; i += 2) {
      int x = r[i], y = r[i + 1];
      ASSERT_TRUE(x >= 32 && x <= 608 && y >= 32 && y <= 368)
          << x1 << "," << y1 << " " << x2 << "," << y2;
      // Cross product over length: the distance to the segment's endless line, after undoing the
      // (320, 200) shift.
      double distance = std::abs((x - 320 - x1) * dy - (y - 200 - y1) * dx) / length;
      ASSERT_LE(distance, 2.0) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
  }
  EXPECT_GE(max_count, 8);  // near-duplicate points do occur
}

}  // namespace
