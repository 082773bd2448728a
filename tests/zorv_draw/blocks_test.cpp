// Screen blocks: records, grabs and pastes with their vertical clipping, transparency and
// the guards at the screen's and the block's edges.
#include "tests/zorv_draw/screen_fixture.h"

namespace {

// Each case works on one block record held in block_. Cases that need known contents start with
// grab_pattern, which leaves the picture all 0, so a later changed() lists just what a paste
// stored. The record is freed before the base teardown, which compares acquires with releases and
// stops the backend.
class BlockTest : public ScreenTest {
 protected:
  void TearDown() override {
    free_block_record(&block_);
    EXPECT_EQ(block_, nullptr);
    ScreenTest::TearDown();
  }

  // A w x h block whose byte at (j, i) is value(j, i), grabbed from the screen at (x, y).
  static int value(int j, int i) { return 1 + (i * 20 + j) % 250; }
  // Paints with set_pixel, not the library's own drawing. value() stays within 1 to 250, so a
  // pasted pixel is never mistaken for the cleared background, and up to 20 columns by 12 rows no
  // two bytes are equal, which makes a shifted row or column show.
  void grab_pattern(int x, int y, int w, int h) {
    for (int i = 0; i < h; ++i) {
      for (int j = 0; j < w; ++j) set_pixel(x + j, y + i, static_cast<unsigned char>(value(j, i)));
    }
    ASSERT_NE(new_block_record(&block_), nullptr);
    EXPECT_EQ(block_->mode, 0);
    grab_block(&block_, x, y, w, h);
    ASSERT_EQ(block_->mode, 1);
    ASSERT_EQ(block_->width, w);
    ASSERT_EQ(block_->height, h);
    fill_picture(0);
  }

  ScreenBlock* block_ = nullptr;
};

TEST_P(BlockTest, GrabThenPasteCopiesTheRectangle) {
  grab_pattern(100, 100, 12, 10);
  for (int i = 0; i < 10; ++i) {
    // Block rows are packed 12 bytes apart from the top down, whatever the layout's zoom or row
    // order.
    for (int j = 0; j < 12; ++j) ASSERT_EQ(block_->pixels[i * 12 + j], value(j, i));
  }
  paste_whole_block(&block_, 300, 200);
  Points expected;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 12; ++j) {
      EXPECT_EQ(pixel(300 + j, 200 + i), value(j, i));
      expected.insert({300 + j, 200 + i});
    }
  }
  EXPECT_EQ(changed(), expected);
}

// Rows above or below the screen are cut off, but a block that crosses the left or right edge is
// dropped whole. For above_top, dy = -3 and h = 10 leave block rows 3 to 9 on screen rows 0 to 6.
// In x, 630 + 20 = 650 is rejected, while 620 + 20 = 640 still fits.
TEST_P(BlockTest, VerticalClippingAndRejection) {
  grab_pattern(100, 100, 20, 10);
  struct Case {
    const char* name;
    int dx, dy, w, h;
    int first_block_row;  // -1: nothing drawn
    int first_screen_row, rows;
  };
  const Case cases[] = {
      {"inside", 50, 50, 20, 10, 0, 50, 10},
      {"above_top", 50, -3, 10, 10, 3, 0, 7},
      {"below_bottom", 50, 395, 10, 10, 0, 395, 5},
      {"past_right_edge", 630, 50, 20, 10, -1, 0, 0},
      {"past_left_edge", -1, 50, 10, 10, -1, 0, 0},
      {"all_above", 50, -10, 10, 10, -1, 0, 0},
      {"all_below", 50, 400, 10, 10, -1, 0, 0},
      {"right_edge_exactly", 620, 390, 20, 10, 0, 390, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_picture(0);
    paste_block(&block_, c.dx, c.dy, 0, 0, c.w, c.h);
    Points expected;
    // For a rejected case expected stays empty, so one stray pixel fails the comparison below.
    if (c.first_block_row >= 0) {
      for (int i = 0; i < c.rows; ++i) {
        for (int j = 0; j < c.w; ++j) {
          ASSERT_EQ(pixel(c.dx + j, c.first_screen_row + i), value(j, c.first_block_row + i));
          expected.insert({c.dx + j, c.first_screen_row + i});
        }
      }
    }
    EXPECT_EQ(changed(), expected);
  }
}

TEST_P(BlockTest, SourceRectangleOutsideTheBlockDrawsNothing) {
  grab_pattern(0, 0, 10, 10);
  // The source rectangle is not clipped: 5 + 10 = 15 exceeds the block's 10 columns, so even the
  // part that exists is not drawn.
  paste_block(&block_, 50, 50, 5, 0, 10, 10);
  paste_block(&block_, 50, 50, 0, 5, 10, 10);
  paste_block(&block_, 50, 50, -1, 0, 5, 5);
  paste_block(&block_, 50, 50, 0, 0, -5, 5);
  EXPECT_EQ(changed(), Points{});
  paste_block(&block_, 50, 50, 5, 5, 5, 5);  // the bottom-right quarter fits
  EXPECT_EQ(changed().size(), 25u);
  EXPECT_EQ(pixel(50, 50), value(5, 5));
}

TEST_P(BlockTest, TransparentModeSurvivesAGrabOfTheSameSize) {
  // A picture of colour 9 with a 4 x 4 block of 255 and 1 at its top-left, saved as a block.
  fill_picture(9);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) set_pixel(200 + j, 100 + i, (i + j) % 2 ? 255 : 1);
  }
  ASSERT_NE(new_block_record(&block_), nullptr);
  grab_block(&block_, 200, 100, 4, 4);
  block_->mode = 2;
  // The same 4 x 4 size must keep mode 2; the 5 x 4 grab at the end shows the mode falling back to
  // 1.
  grab_block(&block_, 200, 100, 4, 4);
  EXPECT_EQ(block_->mode, 2);

  // Colour 9 occurs nowhere in the block, so a 255 that was skipped can be told from one that was
  // stored.
  fill_picture(9);
  paste_whole_block(&block_, 10, 10);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(pixel(10 + j, 10 + i), (i + j) % 2 ? 9 : 1);
  }
  grab_block(&block_, 200, 100, 5, 4);  // another size: a fresh opaque buffer
  EXPECT_EQ(block_->mode, 1);
  EXPECT_EQ(block_->width, 5);
}

TEST_P(BlockTest, GrabOutsideTheScreenCopiesNothingFromOutside) {
  fill_picture(3);
  ASSERT_NE(new_block_record(&block_), nullptr);
  for (auto [x, y] : {Point{-5, -5}, Point{635, 395}}) {
    grab_block(&block_, x, y, 10, 10);
    ASSERT_EQ(block_->mode, 1);
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) {
        // At (-5, -5) the cells with both indices from 5 up are on the screen, at (635, 395) those
        // with both below 5. The second grab has the same size, so a 3 left over from the first
        // would show where 0 is due.
        bool on = x + j >= 0 && x + j < 640 && y + i >= 0 && y + i < 400;
        EXPECT_EQ(block_->pixels[i * 10 + j], on ? 3 : 0) << j << ", " << i;
      }
    }
  }
  grab_block(&block_, -20, 500, 3, 3);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(block_->pixels[i], 0);
}

TEST_P(BlockTest, WholeScreenRoundTrip) {
  for (int y = 0; y < 400; ++y) {
    // The values stop at 254, and the different steps across and down make shifted or swapped rows
    // and columns visible.
    for (int x = 0; x < 640; ++x) set_pixel(x, y, static_cast<unsigned char>((x * 3 + y) % 255));
  }
  std::vector<int> original = picture();
  ASSERT_NE(new_block_record(&block_), nullptr);
  grab_block(&block_, 0, 0, 640, 400);
  fill_picture(0);
  paste_whole_block(&block_, 0, 0);
  expect_same(picture(), original);
}

TEST_P(BlockTest, EmptyVariablesAndUnavailableDisplay) {
  ScreenBlock* empty = nullptr;
  fill_picture(4);
  free_block_record(&empty);
  grab_block(&empty, 0, 0, 10, 10);
  paste_block(&empty, 0, 0, 0, 0, 10, 10);
  paste_whole_block(&empty, 0, 0);
  EXPECT_EQ(empty, nullptr);

  grab_pattern(0, 0, 4, 4);
  with_display_unavailable([this] {
    grab_block(&block_, 0, 0, 6, 6);  // skipped: the record keeps its 4 x 4 pixels
    paste_whole_block(&block_, 20, 20);
  });
  EXPECT_EQ(block_->width, 4);
  EXPECT_EQ(changed(), Points{});

  // A record with no pixels yet draws nothing.
  ScreenBlock* fresh = nullptr;
  ASSERT_NE(new_block_record(&fresh), nullptr);
  paste_block(&fresh, 0, 0, 0, 0, 0, 1);
  paste_whole_block(&fresh, 0, 0);
  EXPECT_EQ(changed(), Points{});
  free_block_record(&fresh);
  EXPECT_EQ(fresh, nullptr);
  free_block_record(&fresh);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlockTest, ::testing::ValuesIn(all_layouts()), layout_name);

// At zoom 2 a grab reads the top-left byte of each 2 x 2 square.
TEST(BlockZoomTest, GrabReadsTheTopLeftByte) {
  reset_for_test();
  MemoryLayout layout = memory_layout_fullscreen(2);
  memory_backend_start(layout);
  unsigned char* a = memory_drawing_buffer() + layout.work_offset;
  std::memset(a, 6, 1280 * 800);
  // The offset is 6 + 5120 = 5126. The other three bytes of that square stay 6, so a grab that
  // read one of them would not give 5.
  a[2 * 3 + 1280 * 2 * 2] = 5;  // the top-left byte of pixel (3, 2)
  ScreenBlock* block = nullptr;
  ASSERT_NE(new_block_record(&block), nullptr);
  grab_block(&block, 3, 2, 2, 1);
  EXPECT_EQ(block->pixels[0], 5);
  EXPECT_EQ(block->pixels[1], 6);
  paste_whole_block(&block, 0, 0);
  // The paste spreads the single block byte over all four bytes of the square at (0, 0).
  EXPECT_EQ(a[0], 5);
  EXPECT_EQ(a[1], 5);
  EXPECT_EQ(a[1280], 5);
  EXPECT_EQ(a[1281], 5);
  free_block_record(&block);
  memory_backend_stop();
}

}  // namespace
