// The waits for input, inside a running program so that a wait that misses its input ends by
// the host closing the window (WinMain returns, the body's flag stays unset) instead of
// hanging. Scripted actions at frame 5 arrive while the program waits.
#include <gtest/gtest.h>

#include "tests/zorv_core/memory_fixture.h"

using namespace stand_in_testing;

namespace {

TEST(Waits, WaitMouseEventReturnsOnAReleaseAndLeavesItQueued) {
  start_fresh({}, "5 move 30 40\n5 release right\n");
  bool returned = false;
  int kind = -1;
  int count = -1;
  EXPECT_EQ(run_program([&](int, char**) {
              screen_init();
              wait_mouse_event();
              returned = true;
              count = poll_mouse_events();
              kind = take_mouse_event();
              return 3;
            }),
            3);
  EXPECT_TRUE(returned);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(input_state.last_mouse_event.x, 30);
  EXPECT_EQ(input_state.last_mouse_event.y, 40);
}

TEST(Waits, WaitMouseEventStartsByDiscardingEarlierInput) {
  start_fresh({}, "5 press left\n");
  int kind = -1;
  EXPECT_EQ(run_program([&](int, char**) {
              screen_init();
              user_button(false, true);  // already waiting before the call: flushed
              wait_mouse_event();
              kind = take_mouse_event();
              return 3;
            }),
            3);
  EXPECT_EQ(kind, 1);
}

TEST(Waits, WaitLeftClickIgnoresRightClicksAndReleases) {
  // All in one frame: the left press is already queued behind the others when the wait
  // looks at them.
  start_fresh({}, "5 press right\n5 release right\n5 move 7 9\n5 press left\n5 release left\n");
  bool returned = false;
  int remaining = -1;
  EXPECT_EQ(run_program([&](int, char**) {
              screen_init();
              wait_left_click();
              returned = true;
              remaining = poll_mouse_events();
              return 3;
            }),
            3);
  EXPECT_TRUE(returned);
  EXPECT_EQ(input_state.last_mouse_event.kind, 1);
  EXPECT_EQ(input_state.last_mouse_event.x, 7);
  EXPECT_EQ(input_state.last_mouse_event.y, 9);
  EXPECT_EQ(remaining, 1);  // the left release, after the press that ended the wait
}

TEST(Waits, WaitLeftClickWaitsPastRightClicksInLaterFrames) {
  start_fresh({}, "5 press right\n6 release right\n7 release left\n9 press left\n");
  bool returned = false;
  EXPECT_EQ(run_program([&](int, char**) {
              screen_init();
              wait_left_click();
              returned = true;
              return 3;
            }),
            3);
  EXPECT_TRUE(returned);
  EXPECT_EQ(input_state.last_mouse_event.kind, 1);
}

TEST(Waits, WaitKeyReturnsTheKeyTyped) {
  start_fresh({}, "5 key LEFT\n6 key q\n");
  int first = -1;
  int second = -1;
  EXPECT_EQ(run_program([&](int, char**) {
              screen_init();
              first = wait_key();
              second = wait_key();
              return 3;
            }),
            3);
  EXPECT_EQ(first, '<');
  EXPECT_EQ(second, 'q');
}

TEST(Waits, WaitKeyStopsAtTheQuitMessage) {
  // Without a window the host answers a wait with nothing to come by the quit message.
  start_fresh();
  memory_backend_start(memory_layout_windowed());
  EXPECT_EQ(wait_key(), 0);
  EXPECT_EQ(call_count("GetMessageA"), 1);
  memory_backend_stop();
}

}  // namespace
