// The memory backend: the contract's buffer contents after each present and mode change, the
// published layouts, and the window it paints through the stand-in.
#include <gtest/gtest.h>

#include "tests/zorv_core/memory_fixture.h"

using namespace stand_in_testing;

namespace {

// The layout is only configured here. Each test starts the buffers itself, and one test relies on
// their absence.
class MemoryBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { start_fresh(); }
  void TearDown() override { memory_backend_stop(); }
};

// Stores `value` at byte `offset` of the work screen in the drawing buffer.
void draw(int offset, unsigned char value) {
  // A failed ASSERT_NE leaves only this helper, not the calling test, but it does prevent a write
  // through a null pointer. Each successful acquire is paired with a release.
  unsigned char* w = acquire_work_screen();
  ASSERT_NE(w, nullptr);
  w[offset] = value;
  release_work_screen();
}

// A present swaps the two buffers without copying, so new drawing lands on the picture from two
// presents ago. Here B goes over P and not over A: after the second present byte 0 shows 0 again
// and byte 1 shows 2.
TEST_F(MemoryBackendTest, DoubleBufferedPresentExchangesTheBuffers) {
  memory_backend_start(memory_layout_windowed());
  draw(0, 1);  // A
  present_screen();
  EXPECT_EQ(memory_shown_buffer()[0], 1);
  EXPECT_EQ(memory_drawing_buffer()[0], 0);  // P: the picture visible before
  draw(1, 2);                                // B, over P
  present_screen();
  EXPECT_EQ(memory_shown_buffer()[0], 0);
  EXPECT_EQ(memory_shown_buffer()[1], 2);
  EXPECT_EQ(memory_drawing_buffer()[0], 1);  // A again
  EXPECT_EQ(memory_present_count(), 2);
}

// The buffers stay distinct but hold the same picture after the call, so the second drawing adds
// to the first. Byte 0 is still 1 when byte 1 becomes 2, unlike after present_screen.
TEST_F(MemoryBackendTest, PresentAndKeepLeavesTheDrawnPictureInBothBuffers) {
  memory_backend_start(memory_layout_windowed());
  draw(0, 1);
  present_and_keep();
  EXPECT_NE(memory_shown_buffer(), memory_drawing_buffer());
  EXPECT_EQ(memory_shown_buffer()[0], 1);
  EXPECT_EQ(memory_drawing_buffer()[0], 1);
  draw(1, 2);
  present_and_keep();
  EXPECT_EQ(memory_shown_buffer()[0], 1);
  EXPECT_EQ(memory_shown_buffer()[1], 2);
}

// Both mode calls are repeated to show that the second one changes nothing. In single mode the
// shown and drawing buffers are one, so neither kind of present may lose what was drawn.
TEST_F(MemoryBackendTest, SingleBufferDrawsIntoTheShownBuffer) {
  memory_backend_start(memory_layout_windowed());
  use_single_buffer();
  use_single_buffer();
  EXPECT_EQ(work_screen.buffer_mode, 1);
  EXPECT_EQ(memory_drawing_buffer(), memory_shown_buffer());
  draw(0, 1);
  present_screen();
  draw(1, 2);
  present_and_keep();
  EXPECT_EQ(memory_shown_buffer()[0], 1);
  EXPECT_EQ(memory_shown_buffer()[1], 2);
  use_double_buffer();
  EXPECT_EQ(work_screen.buffer_mode, 2);
  EXPECT_NE(memory_drawing_buffer(), memory_shown_buffer());
  // Remembered so that the repeated call can be seen not to exchange the buffers.
  unsigned char* drawing = memory_drawing_buffer();
  use_double_buffer();
  EXPECT_EQ(memory_drawing_buffer(), drawing);
}

// The work screen starts 40 rows of 640 bytes into the page, which is 25600. A refused acquire is
// still counted but must not be followed by a release, hence three acquires against two releases
// with nothing out of order.
TEST_F(MemoryBackendTest, AcquireHandsOutTheWorkScreenOrNothing) {
  memory_backend_start(memory_layout_fullscreen(1));
  EXPECT_EQ(acquire_work_screen(), memory_drawing_buffer() + 25600);
  release_work_screen();
  memory_backend_set_unavailable(true);
  EXPECT_EQ(acquire_work_screen(), nullptr);
  memory_backend_set_unavailable(false);
  EXPECT_NE(acquire_work_screen(), nullptr);
  release_work_screen();
  EXPECT_EQ(memory_acquire_count(), 3);
  EXPECT_EQ(memory_release_count(), 2);
  EXPECT_EQ(memory_calls_out_of_order(), 0);
}

// No start has run, so the acquire and the present add one each to the count.
TEST_F(MemoryBackendTest, CallsWithoutBuffersAreCountedAsOutOfOrder) {
  EXPECT_EQ(acquire_work_screen(), nullptr);
  present_screen();
  EXPECT_EQ(memory_calls_out_of_order(), 2);
}

struct LayoutCase {
  MemoryLayout layout;
  WorkScreen published;
};

// Without zoom a layout has 640 bytes per row: 400 rows make 256000 and the 480-row page makes
// 307200. Zoom 2 doubles both directions. The work offset is the origin row times 640, so 40 gives
// 25600.
TEST_F(MemoryBackendTest, LayoutsPublishTheRealBackendsValues) {
  const LayoutCase cases[] = {
      {memory_layout_windowed(), {1, -1, 0, 0, 256000, 2, 1}},
      {memory_layout_windowed(1), {1, 1, 0, 0, 256000, 2, 1}},
      {memory_layout_fullscreen(1), {1, -1, 40, 25600, 307200, 2, 1}},
      {memory_layout_fullscreen(2), {2, -1, 0, 0, 1280 * 800, 2, 1}},
  };
  for (const LayoutCase& c : cases) {
    memory_backend_start(c.layout);
    EXPECT_EQ(work_screen.zoom_factor, c.published.zoom_factor);
    EXPECT_EQ(work_screen.screen_orientation, c.published.screen_orientation);
    EXPECT_EQ(work_screen.display_origin_y, c.published.display_origin_y);
    EXPECT_EQ(work_screen.work_offset, c.published.work_offset);
    EXPECT_EQ(work_screen.buffer_size, c.published.buffer_size);
    EXPECT_EQ(work_screen.buffer_mode, 2);
    memory_backend_stop();
  }
}

// A present must keep messages moving even when there is nothing to paint, so PeekMessageA calls
// increase while no frame or redraw appears.
TEST_F(MemoryBackendTest, WithoutAWindowPresentsOnlyPump) {
  memory_backend_start(memory_layout_windowed());
  int peeks = call_count("PeekMessageA");
  present_screen();
  EXPECT_GT(call_count("PeekMessageA"), peeks);
  EXPECT_EQ(frames_shown(), 0);
  EXPECT_EQ(call_count("RedrawWindow"), 0);
}

// The window shows the shown buffer through the palette store (value >> 8), on a desktop
// that shows colours exactly.
struct PaintCase {
  MemoryLayout layout;
  int width, height;     // the client area
  int memory_offset;     // where work-screen pixel (3, 0) lies in the drawing buffer
  int shown_x, shown_y;  // where it shows
};

// Pixel (3, 0) is stored where each layout puts it. Orientation 1 keeps rows bottom-up, so it lies
// in the last row at 640 * 399 + 3 = 255363, yet it must still show at the top. Zoom 2 moves it
// from x 3 to x 6.
TEST_F(MemoryBackendTest, PresentPaintsTheWindowThroughThePaletteStore) {
  const PaintCase cases[] = {
      {memory_layout_windowed(-1), 640, 400, 3, 3, 0},
      {memory_layout_windowed(1), 640, 400, 640 * 399 + 3, 3, 0},
      {memory_layout_fullscreen(1), 640, 480, 25600 + 3, 3, 40},
      {memory_layout_fullscreen(2), 1280, 800, 6, 6, 0},
  };
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(c.memory_offset);
    stand_in::DesktopSettings settings;
    settings.depth = 32;
    start_fresh(settings);
    open_window_for_test(c.layout);
    // Only the high bytes reach the desktop: 0x12FF gives 0x12, 0xAB00 gives 0xAB and 0xFFFF gives
    // 0xFF, which makes 0x12ABFF.
    palette_state.palette_store[7] = {0x12FF, 0xAB00, 0xFFFF};
    memory_drawing_buffer()[c.memory_offset] = 7;
    // Opening the window has already painted, so the present is measured against this count and
    // not against zero.
    int frames = frames_shown();
    present_screen();
    EXPECT_EQ(frames_shown(), frames + 1);
    stand_in::Picture picture = stand_in::desktop_picture();
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.rgb[static_cast<size_t>(c.shown_y) * static_cast<size_t>(c.width) +
                          static_cast<size_t>(c.shown_x)],
              0x12ABFFu);
    // Looks in the row mirrored top to bottom, for example 480 - 1 - 40 = 439. In the unzoomed
    // layouts a picture painted upside down would put the colour here.
    EXPECT_EQ(
        picture
            .rgb[static_cast<size_t>(c.height - 1 - c.shown_y) * static_cast<size_t>(c.width) + 3],
        0u);
    memory_backend_stop();
  }
}

TEST_F(MemoryBackendTest, WindowedLayoutMakesACaptionedWindow) {
  open_window_for_test(memory_layout_windowed());
  EXPECT_TRUE(main_window_alive());
  EXPECT_NE(frame_state.main_window, nullptr);
  EXPECT_EQ(windows_created(), 1);
  EXPECT_GE(frames_shown(), 1);  // UpdateWindow painted it at once
}

}  // namespace
