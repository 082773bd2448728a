// The title screen of the full-screen build: it waits for a left press and drops every other
// mouse event meanwhile.
#include <gtest/gtest.h>

#include "tests/app_walk/walk_harness.h"

using namespace stand_in_testing;

namespace {

class FullscreenTitleTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    ASSERT_TRUE(write_bytes("image.mur", pattern_raw_image(16, 16)));
  }
  // The 640 x 480 page shows the work screen from row 40: pointer row 240 is work row 200.
  int run_fullscreen(const std::string& script, const PresentWatcher& watcher = nullptr) {
    return run("", script, watcher, 400, memory_layout_fullscreen(1));
  }
};

TEST_F(FullscreenTitleTest, ARightClickIsDroppedAndTheWalkStartsAfterTheLeftPress) {
  int kind_before_walk = -1;
  int buttons_before_walk = -1;
  int result = run_fullscreen(
      "100 move 320 240\n100 press right\n100 release right\n200 press left\n",
      [&](const Present& p) {
        if (p.call == MEMORY_PRESENT_SCREEN && p.screen_presents == LAST_PRESENT_BEFORE_WALK) {
          kind_before_walk = input_state.last_mouse_event.kind;
          buttons_before_walk = input_state.mouse_state.buttons;
        }
        if (p.walk_frame == 4) end_walk_now();
      });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(title_shown);
  EXPECT_EQ(kind_before_walk, 1);  // the left press was the event the title took last
  EXPECT_EQ(buttons_before_walk, 1);
  EXPECT_EQ(walk_frames, 4);  // the right press did not reach the walk
}

TEST_F(FullscreenTitleTest, ARightClickAloneDoesNotStartTheWalk) {
  EXPECT_EQ(run_fullscreen("100 move 320 240\n100 press right\n100 release right\n"), 0);
  EXPECT_TRUE(title_shown);
  EXPECT_EQ(walk_frames, 0);  // the host closed the waiting window
  EXPECT_FALSE(main_window_alive());
}

TEST_F(FullscreenTitleTest, ALeftClickStartsTheWalkAndARightPressInItEndsIt) {
  EXPECT_EQ(run_fullscreen("100 move 320 240\n100 press left\n100 release left\n"
                           "100 press right\n"),
            0);
  // Press and release of the left button and the right press are queued together: the title
  // takes the left press, frame 1 the release, frame 2 the right press.
  EXPECT_EQ(walk_frames, 2);
}

}  // namespace
