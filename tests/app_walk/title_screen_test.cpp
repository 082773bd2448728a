// The title screen of the windowed build: its picture and colours, and its wait, which leaves
// the button event that ended it to the walk's first frame.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/app_walk/walk_harness.h"

using namespace stand_in_testing;

namespace {

struct Text {
  int x, y;
  const char* text;
};
const Text title_texts[] = {
    {128, 30, "korvath"},
    {152, 40, "by"},
    {88, 50, "the korvath team"},
    {84, 80, "(created with zorv!)"},
    {133, 111, "map"},
    {163, 111, "end"},
};
struct Box {
  int x, y, width, height;
};
const Box mouse_boxes[] = {{130, 100, 30, 30}, {160, 100, 30, 30}, {130, 130, 60, 60}};

// The title as it must look: the outlines of the boxes in 255, each text's cells as draw_string
// makes them in pen 255 on a cleared screen, everything else 0.
std::vector<unsigned char> expected_title() {
  reset_for_test();
  memory_backend_start(memory_layout_windowed());
  clear_work_screen();
  set_pen_color(255);
  for (const Text& t : title_texts) draw_string(t.x, t.y, t.text);
  std::vector<unsigned char> glyphs = work_screen_copy();
  memory_backend_stop();

  std::vector<unsigned char> expected(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
  auto at = [&](std::vector<unsigned char>& v, int x, int y) -> unsigned char& {
    return v[static_cast<size_t>(y) * SCREEN_WIDTH + x];
  };
  for (const Box& b : mouse_boxes) {
    for (int x = b.x; x < b.x + b.width; ++x)
      at(expected, x, b.y) = at(expected, x, b.y + b.height - 1) = 255;
    for (int y = b.y; y < b.y + b.height; ++y)
      at(expected, b.x, y) = at(expected, b.x + b.width - 1, y) = 255;
  }
  for (const Text& t : title_texts) {
    int cells = static_cast<int>(std::string(t.text).size());
    for (int y = t.y; y < t.y + 8; ++y)
      for (int x = t.x; x < t.x + 8 * cells; ++x) at(expected, x, y) = at(glyphs, x, y);
  }
  return expected;
}

class TitleScreenTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    ASSERT_TRUE(write_bytes("image.mur", pattern_raw_image(16, 16)));
  }
};

TEST_F(TitleScreenTest, TextsAndMouseInColoursZeroAndTwoFiftyFiveOfTheImage) {
  std::vector<unsigned char> title;
  PaletteEntry background = {-1, -1, -1}, ink = {-1, -1, -1};
  int result = run("", "100 move 320 200\n100 press right\n", [&](const Present& p) {
    if (p.call != MEMORY_PRESENT_SCREEN || p.screen_presents != TITLE_PRESENT) return;
    title = work_screen_copy();
    background = palette_state.palette_store[0];
    ink = palette_state.palette_store[255];
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(title.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));

  std::set<unsigned char> colours(title.begin(), title.end());
  EXPECT_EQ(colours, (std::set<unsigned char>{0, 255}));
  std::vector<unsigned char> expected = expected_title();
  int differing = 0;
  for (size_t i = 0; i < title.size(); ++i) differing += title[i] != expected[i];
  EXPECT_EQ(differing, 0);

  // test_palette: entry 0 is (0, 255, 0), entry 255 is (255, 0, 249).
  EXPECT_EQ(background.red, 0);
  EXPECT_EQ(background.green, 255 * 257);
  EXPECT_EQ(background.blue, 0);
  EXPECT_EQ(ink.red, 255 * 257);
  EXPECT_EQ(ink.green, 0);
  EXPECT_EQ(ink.blue, 249 * 257);
}

TEST_F(TitleScreenTest, AnyButtonStartsTheWalkAndARightPressEndsItAfterOneFrame) {
  EXPECT_EQ(run("", "100 move 320 200\n100 press right\n"), 0);
  EXPECT_TRUE(title_shown);
  EXPECT_EQ(walk_frames, 1);
  EXPECT_FALSE(main_window_alive());
  EXPECT_FALSE(sound_device_exists());

  // A left release starts it too and is dropped by the first frame.
  EXPECT_EQ(run("", "100 move 320 200\n100 release left\n",
                [](const Present& p) {
                  if (p.walk_frame == 3) end_walk_now();
                }),
            0);
  EXPECT_EQ(walk_frames, 3);
}

}  // namespace
