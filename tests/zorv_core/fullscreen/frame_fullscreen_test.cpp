// The frame in the full-screen build, on the memory backend's full-screen layout.
#include <gtest/gtest.h>

#include "tests/zorv_core/memory_fixture.h"

using namespace stand_in_testing;

namespace {

TEST(FullScreenFrame, ClassRegistrationReportsSuccessWhatever) {
  start_fresh();
  EXPECT_EQ(register_output_class(nullptr), 1);
  EXPECT_EQ(register_output_class(nullptr), 1);  // failed (already there), still 1
}

TEST(FullScreenFrame, FailedRegistrationStopsWhenTheWindowCannotBeMade) {
  start_fresh({}, "", memory_layout_fullscreen(1));
  // A zero from RegisterClassA does not stop the start-up by itself. The run goes on to ask for
  // the window, and that refusal ends it with 0 before the body is called.
  fail_call("RegisterClassA", 0);
  bool ran = false;
  EXPECT_EQ(run_program([&](int, char**) {
              ran = true;
              return 1;
            }),
            0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(memory_call_log_length(), 1);  // backend_open_window was asked, and failed
  EXPECT_EQ(memory_call_at(0), MEMORY_OPEN_WINDOW);
  EXPECT_TRUE(pointer_visible());
}

TEST(FullScreenFrame, ClosingDuringAPresentEndsWithZero) {
  start_fresh({}, "4 move 320 479\n5 close\n", memory_layout_fullscreen(1));
  bool ran_past = false;
  int y = -1;
  int result = run_program([&](int, char**) {
    screen_init();
    cursor_hide();
    for (int i = 0; i < 1000; ++i) {
      present_screen();
      // Copied on every pass because the run ends inside present_screen, so nothing after the loop
      // could read it.
      y = mouse_state.y;
    }
    ran_past = true;
    return 7;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran_past);
  // Display row 479 less the 40 rows above the work screen is 439, which is forced back to the
  // last row, 399.
  EXPECT_EQ(y, 399);
  EXPECT_FALSE(sound_device_exists());
  EXPECT_TRUE(pointer_visible());
}

}  // namespace
