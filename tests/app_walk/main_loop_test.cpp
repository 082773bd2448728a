// The walk's frames seen from the present hook: steering, the wall stops, keys, the one mouse
// event per frame, and which view each frame draws.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/map_view.h"
#include "app/view3d.h"
#include "app/views_testing.h"
#include "tests/app_walk/walk_harness.h"

using namespace stand_in_testing;

namespace {

struct Snapshot {
  int x, y, heading, map_shift;
  bool operator==(const Snapshot&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
  return out << "(" << s.x << ", " << s.y << ", heading " << s.heading << ", shift " << s.map_shift
             << ")";
}
Snapshot snapshot() { return {Viewer.x, Viewer.y, Viewer.heading, Viewer.map_shift}; }

struct Start {
  int x, y, heading;
};

class MainLoopTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    ASSERT_TRUE(write_bytes("image.mur", pattern_raw_image(64, 64)));
  }

  // The walk with the pointer held at (px, py) for `frames` frames, from the start or from
  // `from` (set just before frame 1). The viewer after each frame's move.
  std::vector<Snapshot> drive(int px, int py, int frames, std::optional<Start> from = {}) {
    std::vector<Snapshot> seen;
    // The event that started the walk is taken by frame 1, so a right press queued during
    // frame 1's present would end frame 2: a walk of one frame is started by the right press.
    std::string script = frames == 1 ? "100 move " + std::to_string(px) + " " + std::to_string(py) +
                                           "\n100 press right\n"
                                     : start_script(px, py);
    int result = run("", script, [&](const Present& p) {
      if (p.screen_presents == LAST_PRESENT_BEFORE_WALK && from) {
        Viewer.x = from->x;
        Viewer.y = from->y;
        Viewer.heading = static_cast<unsigned char>(from->heading);
      }
      if (p.walk_frame == 0) return;
      seen.push_back(snapshot());
      if (p.walk_frame == frames && frames > 1) end_walk_now();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(walk_frames, frames);
    return seen;
  }
};

std::vector<int> ys_of(const std::vector<Snapshot>& s) {
  std::vector<int> ys;
  for (const Snapshot& v : s) ys.push_back(v.y);
  return ys;
}

TEST_F(MainLoopTest, ForwardFromTheStartHalvesTheStepsAndRestsAtTheMargin) {
  std::vector<Snapshot> seen = drive(320, 0, 12);
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(ys_of(seen), (std::vector<int>{2672, 2472, 2372, 2322, 2310, 2304, 2304, 2304, 2304,
                                           2304, 2304, 2304}));
  for (const Snapshot& s : seen) {
    EXPECT_EQ(s.x, 3072);
    EXPECT_EQ(s.heading, 64);
  }
}

// Along +x (heading 0) the rest is one unit short of the margin: a step of 1 would reach the
// wall's margin exactly, so it is halved to 0 too.
TEST_F(MainLoopTest, ForwardAlongXStopsWhereEvenAStepOfOneWouldTouchTheMargin) {
  std::vector<Snapshot> seen = drive(320, 0, 40, Start{3072, 3072, 0});
  ASSERT_EQ(seen.size(), 40u);
  EXPECT_EQ(seen[0].x, 3472);
  for (int i = 30; i < 40; ++i) {
    EXPECT_EQ(seen[i].x, 5 * 2048 - 256 - 1) << "frame " << i + 1;
    EXPECT_EQ(seen[i].y, 3072);
  }
}

struct TurnCase {
  int pointer_x;
  int change;  // of the heading per frame
};

TEST_F(MainLoopTest, PointerXTurnsTheHeadingByTwiceItsSixtyFourths) {
  const TurnCase cases[] = {{0, 10},  {639, -8}, {256, 2}, {384, -2}, {255, 2},
                            {257, 0}, {383, 0},  {320, 0}, {448, -4}};
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.pointer_x);
    std::vector<Snapshot> seen = drive(c.pointer_x, 200, 4);
    ASSERT_EQ(seen.size(), 4u);
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(seen[n].heading, (64 + (n + 1) * c.change + 256) % 256);
      EXPECT_EQ(seen[n].x, 3072);  // row 200: no speed
      EXPECT_EQ(seen[n].y, 3072);
    }
  }
}

TEST_F(MainLoopTest, HeadingZeroWithThePointerAtTheBottomStepsBackAlongX) {
  std::vector<Snapshot> seen = drive(320, 399, 1, Start{3072, 3072, 0});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Snapshot{3072 - 398, 3072, 0, 2}));
}

// Cell (1, 3) of the maze is free and so are its neighbours (2, 3) to the right and (1, 2)
// above, but (2, 2) diagonally up-right is a wall. Heading 32 with the pointer at the top
// steps (+284, -284): each axis alone passes, the end cell is the wall.
TEST_F(MainLoopTest, DiagonalStepIntoACornerMovesNeitherAxis) {
  const Start corner = {2 * 2048 - 100, 3 * 2048 + 100, 32};
  std::vector<Snapshot> seen = drive(320, 0, 3, corner);
  ASSERT_EQ(seen.size(), 3u);
  for (const Snapshot& s : seen) EXPECT_EQ(s, (Snapshot{corner.x, corner.y, 32, 2}));

  // From the same place each axis on its own moves the full step.
  seen = drive(320, 0, 1, Start{corner.x, corner.y, 64});
  EXPECT_EQ(seen.at(0), (Snapshot{corner.x, corner.y - 400, 64, 2}));
  seen = drive(320, 0, 1, Start{corner.x, corner.y, 0});
  EXPECT_EQ(seen.at(0), (Snapshot{corner.x + 400, corner.y, 0, 2}));
}

TEST_F(MainLoopTest, OneKeyPerFrameSetsTheMapShiftToItsLowThreeBits) {
  std::vector<int> shifts;
  int result = run("", start_script(320, 200), [&](const Present& p) {
    if (p.walk_frame == 0) return;
    shifts.push_back(Viewer.map_shift);
    if (p.walk_frame == 3) {
      user_key('5');
      user_key('A');  // the letter a, code 97
      user_key('7');
    }
    if (p.walk_frame == 7) end_walk_now();
  });
  EXPECT_EQ(result, 0);
  // The keys queued during frame 3's present are taken one by frames 3, 4 and 5.
  EXPECT_EQ(shifts, (std::vector<int>{2, 2, 2, 5, 1, 7, 7}));
}

TEST_F(MainLoopTest, ARightPressBehindThreeOtherEventsEndsTheWalkOnTheFourthFrame) {
  int result = run("", start_script(320, 200), [&](const Present& p) {
    if (p.walk_frame != 2) return;
    user_button(false, false);  // right release
    user_button(true, true);    // left press
    user_button(true, false);   // left release
    user_button(false, true);   // right press
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(walk_frames, 5);  // frames 2, 3, 4 take one event each, frame 5 the right press
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], MEMORY_PRESENT_AND_KEEP);
  EXPECT_EQ(calls.back(), MEMORY_SHUTDOWN);
}

// A view drawn afresh on a bare backend, with the viewer and image of a recorded frame.
std::vector<unsigned char> reference_view(const Snapshot& s, bool map) {
  reset_for_test();
  memory_backend_start(memory_layout_windowed());
  init_world();
  Viewer = {s.x, s.y, static_cast<unsigned char>(s.heading), s.map_shift};
  load_wall_image("image.mur", 0);
  build_wall_lists();
  if (map) {
    draw_map_view();
  } else {
    draw_3d_view();
  }
  heap_release(&WallImage.pixels);
  const unsigned char* shown = memory_shown_buffer();
  std::vector<unsigned char> picture(shown, shown + SCREEN_WIDTH * SCREEN_HEIGHT);
  memory_backend_stop();
  return picture;
}

int faces_drawn;
void count_face(const WallQuad*) { ++faces_drawn; }

TEST_F(MainLoopTest, TheLeftButtonHeldShowsTheMapAndReleasedTheThreeDView) {
  struct Frame {
    Snapshot viewer;
    int faces;
    std::vector<unsigned char> picture;
  };
  std::vector<Frame> frames;
  faces_drawn = 0;
  view_testing.wall_quad_hook = count_face;
  int result = run("", start_script(320, 150), [&](const Present& p) {
    if (p.walk_frame == 0) {
      faces_drawn = 0;
      return;
    }
    frames.push_back({snapshot(), faces_drawn, work_screen_copy()});
    faces_drawn = 0;
    if (p.walk_frame == 2) user_button(true, true);
    if (p.walk_frame == 4) user_button(true, false);
    if (p.walk_frame == 6) end_walk_now();
  });
  view_testing.wall_quad_hook = nullptr;
  EXPECT_EQ(result, 0);
  ASSERT_EQ(frames.size(), 6u);
  // Pressed during frame 2's present: frames 3 and 4 are maps; released during 4's: 5 and 6
  // are perspective views again.
  const bool map[] = {false, false, true, true, false, false};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    if (map[i]) {
      EXPECT_EQ(frames[i].faces, 0);
    } else {
      EXPECT_GT(frames[i].faces, 0);
    }
    EXPECT_TRUE(frames[i].picture == reference_view(frames[i].viewer, map[i]));
  }
  // The walk went on moving while the map was shown.
  EXPECT_LT(frames[5].viewer.y, frames[2].viewer.y);
  EXPECT_LT(frames[3].viewer.y, frames[2].viewer.y);
}

}  // namespace
