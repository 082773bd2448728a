// The maze, the sine table and the wall lists built from the maze.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "app/world.h"
#include "image/wall_image.h"

namespace {

using Segment = std::array<int, 4>;

// The list arrays are indexed entry first, then list, the reverse of this function's arguments.
// Returning a std::array lets whole faces be compared, sorted and put in a set.
Segment list_entry(int list, int n) {
  return {sector_lists.x1[n][list], sector_lists.y1[n][list], sector_lists.x2[n][list],
          sector_lists.y2[n][list]};
}
// Markers have no list index. Marker n belongs to entry n of list 0 only while neither list has
// dropped an entry or had its count changed on its own.
Segment marker_entry(int n) {
  return {marker_list.x1[n], marker_list.y1[n], marker_list.x2[n], marker_list.y2[n]};
}

class WorldTest : public ::testing::Test {
 protected:
  // The lists are globals and add_wall_segment appends to them, so each test has to start from
  // zero counts or it would see the faces of the one before.
  void SetUp() override { init_world(); }
};

TEST(SineTable, IsTheRoundedSineOverTheWholeTable) {
  // 320 entries are a full turn of 256 plus a quarter of 64, so the cosine of any heading 0 to 255
  // is sine_table[heading + 64] without wrapping.
  for (int i = 0; i < 320; ++i) {
    int expected = static_cast<int>(std::lround(16384.0 * std::sin(2.0 * M_PI * i / 256.0)));
    ASSERT_EQ(sine_table[i], expected) << "entry " << i;
  }
  EXPECT_EQ(sine_table[255 + 64], 16379);  // the cosine of heading 255
  EXPECT_EQ(sine_table[64], 16384);
  EXPECT_EQ(sine_table[192], -16384);
}

// The walk is one closed maze around the start: walls all round the edge, and every free cell
// reachable from the start cell, so no part of the maze is out of reach and none leads out.
TEST(MazeMap, IsOneClosedMazeAroundTheStart) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(cell_is_free(i, 0)) << i;
    EXPECT_FALSE(cell_is_free(i, 7)) << i;
    EXPECT_FALSE(cell_is_free(0, i)) << i;
    EXPECT_FALSE(cell_is_free(7, i)) << i;
  }
  // A cell is 128 world units of 16 position steps each: 3072 / 16 = 192, the middle of cell 1,
  // which spans 128 to 255.
  const int start_c = 3072 / 16 / 128, start_r = 3072 / 16 / 128;  // where init_world puts you
  ASSERT_TRUE(cell_is_free(start_c, start_r));
  // Indexed row first, whereas cell_is_free takes the column first.
  bool reached[8][8] = {};
  std::vector<std::pair<int, int>> todo = {{start_c, start_r}};
  reached[start_r][start_c] = true;
  // A cell is marked when it is pushed, not when it is popped, so it enters the stack at most once
  // and the search ends.
  while (!todo.empty()) {
    auto [c, r] = todo.back();
    todo.pop_back();
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : steps) {
      int nc = c + s[0], nr = r + s[1];
      bool inside = nc >= 0 && nc < 8 && nr >= 0 && nr < 8;
      // The bounds test must come first: it keeps indices such as -1 or 8 away from both
      // cell_is_free and reached.
      if (inside && cell_is_free(nc, nr) && !reached[nr][nc]) {
        reached[nr][nc] = true;
        todo.push_back({nc, nr});
      }
    }
  }
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (cell_is_free(c, r)) {
        EXPECT_TRUE(reached[r][c]) << c << "," << r;
      }
    }
  }
}

TEST_F(WorldTest, InitWorldSetsTheStartAndEmptiesEverything) {
  static unsigned char dummy[1];
  WallImage.pixels = dummy;
  // Every value differs from its start value, so a field that init_world leaves alone fails below.
  Viewer = {1, 2, 3, 4};
  sector_lists.count[5] = 7;
  marker_list.count = 9;
  init_world();
  EXPECT_EQ(Viewer.x, 3072);
  EXPECT_EQ(Viewer.y, 3072);
  EXPECT_EQ(Viewer.heading, 64);
  EXPECT_EQ(Viewer.map_shift, 2);
  for (int k = 0; k < SECTOR_COUNT; ++k) EXPECT_EQ(sector_lists.count[k], 0);
  EXPECT_EQ(marker_list.count, 0);
  EXPECT_EQ(WallImage.pixels, nullptr);
}

TEST_F(WorldTest, EveryListHoldsTheSame46FacesInItsOwnOrder) {
  build_wall_lists();
  std::vector<Segment> reference;
  for (int n = 0; n < sector_lists.count[0]; ++n) reference.push_back(list_entry(0, n));
  // Sorting takes the walk order out of the comparison but keeps repeats, so a list with one face
  // doubled and another lost would not match.
  std::sort(reference.begin(), reference.end());
  for (int k = 0; k < SECTOR_COUNT; ++k) {
    // This stops the test on a wrong count, because the loop below reads exactly 46 entries
    // whatever the count says.
    ASSERT_EQ(sector_lists.count[k], 46) << "list " << k;
    std::vector<Segment> faces;
    for (int n = 0; n < 46; ++n) faces.push_back(list_entry(k, n));
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ(faces, reference) << "list " << k;
  }
  EXPECT_EQ(marker_list.count, 46);
  // No duplicates: 46 distinct faces.
  EXPECT_EQ(std::set<Segment>(reference.begin(), reference.end()).size(), 46u);
}

TEST_F(WorldTest, EveryFaceHasItsFreeCellOnTheLeftAndAWallOnTheRight) {
  build_wall_lists();
  for (int n = 0; n < 46; ++n) {
    auto [x1, y1, x2, y2] = list_entry(0, n);
    // One cell long and parallel to an axis: the divisions below are then exact, and one of ix and
    // iy is 0 and the other 1 or -1.
    ASSERT_EQ(std::abs(x2 - x1) + std::abs(y2 - y1), 128) << n;
    ASSERT_TRUE(x1 == x2 || y1 == y2) << n;
    // Inward direction (y2 - y1, -(x2 - x1)), a unit cell step.
    int ix = (y2 - y1) / 128, iy = -(x2 - x1) / 128;
    int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;  // world units, on a cell edge
    // Half a cell from the middle of the edge lands in a cell's centre. Face (896,128)-(768,128)
    // has inward step (0,1) and middle (832,128), so the free cell is (6,1) and the wall (6,0).
    int free_c = (mx + 64 * ix) / 128, free_r = (my + 64 * iy) / 128;
    int wall_c = (mx - 64 * ix) / 128, wall_r = (my - 64 * iy) / 128;
    EXPECT_TRUE(cell_is_free(free_c, free_r)) << n;
    EXPECT_FALSE(cell_is_free(wall_c, wall_r)) << n;
  }
}

TEST_F(WorldTest, ListsStartAndEndWhereTheirWalkOrdersSay) {
  build_wall_lists();
  struct Ends {
    int list;
    Segment first, second, last;
  };
  // Each list starts at one corner of the maze and ends at the opposite one. Lists 0 and 1 run
  // from top right to bottom left, for example, and both lists of a pair share these three
  // entries.
  const Ends table[] = {
      {0, {896, 128, 768, 128}, {768, 128, 768, 256}, {128, 768, 128, 896}},
      {1, {896, 128, 768, 128}, {768, 128, 768, 256}, {128, 768, 128, 896}},
      {2, {256, 128, 128, 128}, {128, 128, 128, 256}, {896, 896, 896, 768}},
      {3, {256, 128, 128, 128}, {128, 128, 128, 256}, {896, 896, 896, 768}},
      {4, {128, 896, 256, 896}, {128, 768, 128, 896}, {896, 256, 896, 128}},
      {5, {128, 896, 256, 896}, {128, 768, 128, 896}, {896, 256, 896, 128}},
      {6, {768, 896, 896, 896}, {896, 896, 896, 768}, {128, 128, 128, 256}},
      {7, {768, 896, 896, 896}, {896, 896, 896, 768}, {128, 128, 128, 256}},
  };
  for (const Ends& e : table) {
    EXPECT_EQ(list_entry(e.list, 0), e.first) << "list " << e.list;
    EXPECT_EQ(list_entry(e.list, 1), e.second) << "list " << e.list;
    EXPECT_EQ(list_entry(e.list, sector_lists.count[e.list] - 1), e.last) << "list " << e.list;
  }
}

TEST_F(WorldTest, MarkersAreTheMiddleThirdsMovedIntoTheFreeCell) {
  build_wall_lists();
  const std::pair<Segment, Segment> table[] = {
      {{896, 128, 768, 128}, {854, 139, 810, 139}},
      {{768, 128, 768, 256}, {779, 170, 779, 214}},
      {{896, 256, 896, 128}, {885, 214, 885, 170}},
  };
  // The face is looked up by its coordinates, so the table does not depend on where the walk puts
  // it. For the first row, 896 - 42 = 854, 854 - 44 = 810 and 128 + 11 = 139.
  for (const auto& [face, marker] : table) {
    int found = -1;
    for (int n = 0; n < sector_lists.count[0]; ++n)
      if (list_entry(0, n) == face) found = n;
    ASSERT_GE(found, 0);
    EXPECT_EQ(marker_entry(found), marker);  // markers follow list 0 one for one
  }
  // Every marker: 44 long (44 = 128 - 2 * 42), 11 inside the free cell, same orientation.
  for (int n = 0; n < marker_list.count; ++n) {
    auto [x1, y1, x2, y2] = list_entry(0, n);
    auto [mx1, my1, mx2, my2] = marker_entry(n);
    int ix = (y2 - y1) / 128, iy = -(x2 - x1) / 128;
    // The dot product with the face, itself 128 long, is positive only if the marker runs the same
    // way; a reversed marker would give -44 * 128.
    EXPECT_EQ((mx2 - mx1) * (x2 - x1) + (my2 - my1) * (y2 - y1), 44 * 128) << n;
    int lateral = (mx1 - x1) * ix + (my1 - y1) * iy;
    EXPECT_EQ(lateral, 11) << n;
  }
}

TEST_F(WorldTest, ListsAndMarkersDropTheir101stEntryIndependently) {
  // The arguments are the list and then the two end points in cells, which are stored times 128.
  for (int i = 0; i < 101; ++i) add_wall_segment(0, i, 0, i + 1, 0);
  EXPECT_EQ(sector_lists.count[0], 100);
  EXPECT_EQ(marker_list.count, 100);
  EXPECT_EQ(list_entry(0, 99), (Segment{99 * 128, 0, 100 * 128, 0}));
  EXPECT_EQ(marker_list.x1[99], 99 * 128 + 42);  // the 100th marker, not the 101st

  // A full marker list does not stop list 0.
  init_world();
  for (int i = 0; i < 100; ++i) add_wall_segment(0, 1, 1, 2, 1);
  // Only list 0 is emptied, so the next segment goes into its slot 0 while the marker list is
  // still at its limit of 100.
  sector_lists.count[0] = 0;
  add_wall_segment(0, 3, 3, 3, 4);
  EXPECT_EQ(sector_lists.count[0], 1);
  EXPECT_EQ(list_entry(0, 0), (Segment{384, 384, 384, 512}));
  EXPECT_EQ(marker_list.count, 100);

  // A full list 0 does not stop the markers.
  marker_list.count = 0;
  // The opposite case: the count alone makes list 0 full, and the marker goes into slot 0. Its x
  // is 384 + 11 = 395, and its y runs from 384 + 42 = 426 to 426 + 44 = 470.
  sector_lists.count[0] = 100;
  add_wall_segment(0, 3, 3, 3, 4);
  EXPECT_EQ(sector_lists.count[0], 100);
  EXPECT_EQ(marker_list.count, 1);
  EXPECT_EQ(marker_entry(0), (Segment{395, 426, 395, 470}));

  // Other lists make no markers and have their own limits.
  init_world();
  for (int i = 0; i < 101; ++i) add_wall_segment(3, 1, 1, 2, 1);
  EXPECT_EQ(sector_lists.count[3], 100);
  EXPECT_EQ(sector_lists.count[0], 0);
  EXPECT_EQ(marker_list.count, 0);
}

}  // namespace
