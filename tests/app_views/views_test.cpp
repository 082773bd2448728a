// The 3D view and the map view: what they hand on, what they draw, where they draw nothing.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "view_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

struct Trace {
  std::vector<std::vector<int>> markers;
  std::vector<WallQuad> walls;
};
Trace trace;

void record_marker(int x1, int z1, int x2, int z2) { trace.markers.push_back({x1, z1, x2, z2}); }
void record_wall(const WallQuad* q) { trace.walls.push_back(*q); }

std::vector<int> fields(const WallQuad& q) {
  return std::vector<int>(reinterpret_cast<const int*>(&q), reinterpret_cast<const int*>(&q) + 14);
}
// The arguments project_wall was given, recovered from its quad.
std::vector<int> projected_face(const WallQuad& q) {
  return {q.view_x1, -q.depth1, q.view_x2, -q.depth2, q.cut_x, -q.cut_depth};
}

class ViewsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    trace = {};
    view_testing.marker_lines_hook = record_marker;
    view_testing.wall_quad_hook = record_wall;
  }
  // Pixels of `work` holding `value`.
  Pixels pixels_of(unsigned char* work, unsigned char value) {
    Pixels p;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (at(work, x, y) == value) p.insert({x, y});
    return p;
  }
  static int count_of(unsigned char* work, unsigned char value) {
    return static_cast<int>(std::count(work, work + SCREEN_WIDTH * SCREEN_HEIGHT, value));
  }
  static Pixels span(int x1, int x2, int y) {
    Pixels p;
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
    return p;
  }
  static Pixels caret() {
    return {{320, 200}, {319, 201}, {318, 202}, {317, 203}, {321, 201}, {322, 202}, {323, 203}};
  }
  static Pixels join(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
  }
};

TEST_F(ViewsTest, TheStartViewHandsOnItsFacesAndMarkers) {
  build_wall_lists();
  draw_3d_view();
  ASSERT_EQ(trace.walls.size(), 8u);
  EXPECT_EQ(trace.markers.size(), 9u);
  EXPECT_EQ(fields(trace.walls[0]),
            (std::vector<int>{576, 392, 64, 392, 64, 8, 576, 8, 64, 64, -64, 64, -64, 64}));
  EXPECT_EQ(projected_face(trace.walls[1]), (std::vector<int>{-64, -64, -64, -8, -64, 64}));
}

TEST_F(ViewsTest, HeadingZeroDrawsListZero) {
  build_wall_lists();
  Viewer.heading = 0;
  draw_3d_view();
  EXPECT_EQ(trace.markers.size(), 41u);
  EXPECT_EQ(trace.walls.size(), 28u);
}

TEST_F(ViewsTest, TheViewClearsAndDrawsOnlyTheViewportAndPresents) {
  build_wall_lists();
  GuardedImage image(64, 64, true, [](int u, int v) { return 1 + (u + v) % 200; });
  image.install();
  fill(drawing(), 0xA5);
  int presents = memory_present_count();
  draw_3d_view();
  EXPECT_EQ(memory_present_count(), presents + 1);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (!in_viewport(x, y)) {
        ASSERT_EQ(at(shown(), x, y), 0xA5) << x << "," << y;
      }
    }
  }
  // The face ahead covers columns 64 to 575 over the whole viewport height.
  for (int y = kViewTop; y <= kViewBottom; ++y) {
    ASSERT_NE(at(shown(), 64, y), 0) << y;
    ASSERT_NE(at(shown(), 575, y), 0) << y;
  }
  // Outside that face, the cut side walls reach the viewport's corners.
  EXPECT_NE(at(shown(), 40, 200), 0);
  EXPECT_NE(at(shown(), 600, 200), 0);
}

TEST_F(ViewsTest, AMarkerFarAheadIsAFloorLineAndItsCeilingMirror) {
  fill(drawing(), 0);
  draw_marker_lines(-22, -587, 22, -587);
  EXPECT_EQ(pixels_of(drawing(), 255), join(span(311, 329, 220), span(311, 329, 180)));
}

TEST_F(ViewsTest, AMarkerTooNearDrawsNothing) {
  fill(drawing(), 0);
  draw_marker_lines(22, -53, -22, -53);
  EXPECT_TRUE(pixels_of(drawing(), 255).empty());
}

TEST_F(ViewsTest, FacesBehindEdgeOnOrBehindTheViewerAreSkipped) {
  // Viewer at world (192, 192) facing -y (heading 64): view X = dx, Z = dy.
  // The face ahead as the lists hold it is drawn...
  add_wall_segment(2, 2, 1, 1, 1);
  draw_3d_view();
  EXPECT_EQ(trace.walls.size(), 1u);

  // ...and seen from behind, reversed, it is not.
  init_world();
  trace = {};
  add_wall_segment(2, 1, 1, 2, 1);
  draw_3d_view();
  EXPECT_TRUE(trace.walls.empty());

  // Edge-on: a face on the line through the viewer along the view.
  init_world();
  Viewer.x = 2048;  // world x 128, the line x = 128
  add_wall_segment(2, 1, 1, 1, 0);
  add_wall_segment(2, 1, 0, 1, 1);
  draw_3d_view();
  EXPECT_TRUE(trace.walls.empty());

  // Behind the viewer: no face and no marker.
  init_world();
  add_wall_segment(2, 1, 3, 2, 3);
  add_wall_segment(0, 2, 3, 1, 3);
  sector_lists.count[0] = 0;
  draw_3d_view();
  EXPECT_TRUE(trace.walls.empty());
  EXPECT_TRUE(trace.markers.empty());
}

TEST_F(ViewsTest, TheMapAtTheStartDrawsTheFaceAheadAt32PixelsACell) {
  add_wall_segment(0, 1, 1, 2, 1);  // world (128, 128) to (256, 128)
  draw_map_view();
  EXPECT_EQ(pixels_of(shown(), 255), join(caret(), span(304, 336, 184)));
}

TEST_F(ViewsTest, TheMapAtHeadingZeroPutsAheadUpTheScreen) {
  // A wall end 40 world units ahead of the viewer (world (192, 192)), at shift 0.
  Viewer.heading = 0;
  Viewer.map_shift = 0;
  // add_wall_segment works in cells; put the face straight into list 0.
  sector_lists.x1[0][0] = 232, sector_lists.y1[0][0] = 192;
  sector_lists.x2[0][0] = 232, sector_lists.y2[0][0] = 202;
  sector_lists.count[0] = 1;
  draw_map_view();
  EXPECT_EQ(pixels_of(shown(), 255), join(caret(), span(320, 330, 160)));
}

TEST_F(ViewsTest, AnEmptyMapShowsTheCaretAlone) {
  fill(drawing(), 0x5A);
  draw_map_view();
  EXPECT_EQ(pixels_of(shown(), 255), caret());
  EXPECT_EQ(count_of(shown(), 0), SCREEN_WIDTH * SCREEN_HEIGHT - 7);
}

TEST_F(ViewsTest, TheMapIsCutAtTheViewport) {
  build_wall_lists();
  for (int shift = 0; shift < 8; ++shift) {
    Viewer.map_shift = shift;
    fill(drawing(), 0x5A);
    draw_map_view();
    Pixels lit = pixels_of(shown(), 255);
    ASSERT_FALSE(lit.empty());
    for (auto [x, y] : lit) ASSERT_TRUE(in_viewport(x, y)) << shift << ": " << x << "," << y;
    EXPECT_EQ(static_cast<int>(lit.size()) + count_of(shown(), 0), SCREEN_WIDTH * SCREEN_HEIGHT);
    if (shift == 0) {
      // The corridor walls at shift 0 run past the viewport and end on its edge.
      bool on_edge = false;
      for (auto [x, y] : lit) on_edge |= x == 32 || x == 608 || y == 32 || y == 368;
      EXPECT_TRUE(on_edge);
    }
    if (shift == 7) {
      for (auto [x, y] : lit) ASSERT_TRUE(std::abs(x - 320) <= 8 && std::abs(y - 200) <= 8);
    }
  }
}

}  // namespace
