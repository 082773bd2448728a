// The full-screen pacing's rule, on the clock's ticks (a 60 Hz period of 1000 ticks): a flip
// that comes back early waits out the period; one the display paced, even a little faster
// than the rate it reports, never waits.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32.h"

namespace {

constexpr LONGLONG period = 1000;

TEST(FlipPacing, OneFlip) {
  struct Case {
    const char* what;
    LONGLONG shown, now;
    FlipPace expected;
  };
  const Case cases[] = {
      {"the first flip", 0, 5000, {5000, 0}},
      {"back at once: the rest of the period", 5000, 5010, {6000, 6000}},
      {"back after half a period", 5000, 5500, {6000, 6000}},
      {"paced by the display", 5000, 6000, {6000, 0}},
      {"a display faster than it says (59.94 Hz taken as 59)", 5000, 5000 + 984, {5984, 0}},
      {"just inside the margin", 5000, 5000 + 875, {5875, 0}},
      {"just outside it", 5000, 5000 + 874, {6000, 6000}},
      {"a slow frame", 5000, 7500, {7500, 0}},
      {"after a pause", 5000, 90000, {90000, 0}},
  };
  for (const Case& c : cases) {
    FlipPace pace = pace_flip(c.shown, c.now, period);
    EXPECT_EQ(pace.shown, c.expected.shown) << c.what;
    EXPECT_EQ(pace.sleep_until, c.expected.sleep_until) << c.what;
  }
}

// Frames of `draw` ticks each, on a display whose Flip returns at once (`refresh` 0) or at
// its next refresh every `refresh` ticks; the times at which frames start.
std::vector<LONGLONG> frame_starts(LONGLONG draw, LONGLONG refresh, int frames) {
  std::vector<LONGLONG> starts;
  LONGLONG now = 100, shown = 0;
  for (int i = 0; i < frames; ++i) {
    starts.push_back(now);
    now += draw;
    if (refresh > 0) now = (now / refresh + 1) * refresh;  // Flip waits for the refresh
    FlipPace pace = pace_flip(shown, now, period);
    shown = pace.shown;
    if (pace.sleep_until > now) now = pace.sleep_until;
  }
  return starts;
}

TEST(FlipPacing, FramesOverTime) {
  struct Case {
    const char* what;
    LONGLONG draw, refresh;
    LONGLONG first_gap, gap;  // between the first two frames, then between any two
  };
  const Case cases[] = {
      {"Flip at once, quick frames: one a period", 30, 0, 30, period},
      {"Flip at once, frames of half a period", 500, 0, 500, period},
      // Inside the margin a frame counts as paced by the display: not held back.
      {"Flip at once, frames of nine tenths of a period", 900, 0, 900, 900},
      {"Flip at once, frames longer than a period", 1300, 0, 1300, 1300},
      {"Flip waits, display at the reported rate", 30, 1000, 0, period},
      {"Flip waits, display a little faster", 30, 984, 0, 984},
  };
  for (const Case& c : cases) {
    std::vector<LONGLONG> starts = frame_starts(c.draw, c.refresh, 200);
    for (size_t i = 2; i < starts.size(); ++i) {
      ASSERT_EQ(starts[i] - starts[i - 1], c.gap) << c.what << ", frame " << i;
    }
    if (c.first_gap != 0) {
      EXPECT_EQ(starts[1] - starts[0], c.first_gap) << c.what;
    }
  }
}

}  // namespace
