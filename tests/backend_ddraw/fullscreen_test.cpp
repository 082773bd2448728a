// The full-screen backend run through the program frame on the stand-in's DirectDraw: each test
// hands app_main a body of its own, runs WinMain, and reads the pages, calls and message boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backend/ddraw/ddraw_backend.h"
#include "platform/standin/core/core.h"
#include "platform/testing.h"
#include "tests/support/program_harness.h"
#include "platform/standin/user/user.h"
#include "tests/support/reset_list.h"
#include "zorv/backend.h"

namespace {

using stand_in::desktop;
using stand_in_testing::call_count;
using stand_in_testing::exclusive_pages;
using stand_in_testing::message_boxes;

constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 480;

class FullScreen : public ::testing::Test {
 protected:
  // Each test begins with default settings and no script. A test that needs others calls start
  // again, which resets everything once more.
  void SetUp() override { start({}); }

  void start(const stand_in::DesktopSettings& settings, const std::string& script = "") {
    reset_for_test(settings, script);
  }

  // The body runs only if start-up gets that far; program_body_ran() tells whether it did.
  int run(std::function<void()> body) { return run_program_to_end(std::move(body)); }

  // After the program ended: every DirectDraw object and the sound device are gone, and (when
  // no lock failed) every lock was undone.
  static void expect_all_released(bool every_lock_succeeded = true) {
    EXPECT_EQ(stand_in_testing::directdraw_objects_alive(), 0);
    EXPECT_FALSE(stand_in_testing::sound_device_exists());
    EXPECT_FALSE(desktop().exclusive);
    if (every_lock_succeeded) {
      EXPECT_EQ(call_count("Lock"), call_count("Unlock"));
    }
  }
};

// A page has to be copied while the program runs, since later flips change what it shows and the
// DirectDraw objects are gone at the end. A null page gives an empty vector, so a test can assert
// on the size before it indexes rows.
std::vector<uint8_t> copy_page(const uint8_t* page) {
  if (!page) return {};
  return std::vector<uint8_t>(page, page + PAGE_WIDTH * PAGE_HEIGHT);
}

// How many bytes of page rows [top, bottom) differ from `value`.
int bytes_not(const std::vector<uint8_t>& page, int top, int bottom, uint8_t value) {
  int n = 0;
  // Rows 40 to 41, for example, are bytes 25600 up to but not including 26240.
  for (int i = top * PAGE_WIDTH; i < bottom * PAGE_WIDTH; ++i) n += page[i] != value;
  return n;
}

// The row counts from the top of the page: work-screen row 399 is row 439 here.
uint8_t at(const std::vector<uint8_t>& page, int x, int row) { return page[row * PAGE_WIDTH + x]; }

TEST_F(FullScreen, RefusesEveryDesktopButTheOneOf256Colours) {
  for (int depth : {4, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    stand_in::DesktopSettings settings;
    settings.depth = depth;
    start(settings);
    EXPECT_EQ(run([] {}), 1);
    EXPECT_FALSE(program_body_ran());
    auto boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Wrong Display Mode");
    EXPECT_EQ(boxes[0].text, "Please, switch to 256 colors mode.");
    EXPECT_EQ(stand_in_testing::windows_created(), 0);
    EXPECT_EQ(call_count("DirectDrawCreate"), 0);
  }
}

TEST_F(FullScreen, TakesTheDisplayAt640x480x8WithTheWorkScreenFromRow40) {
  stand_in_testing::DisplayModeRequest mode;
  std::string caption;
  DWORD style = 0;
  std::vector<uint8_t> page;
  stand_in::Picture picture;
  std::vector<int> pointer_rows;

  EXPECT_EQ(run([&] {
              mode = stand_in_testing::last_display_mode_request();
              if (stand_in::Window* w = stand_in::find_window(frame_state.main_window)) {
                caption = w->caption;
                style = w->style;
              }
              EXPECT_TRUE(desktop().exclusive);
              EXPECT_EQ(desktop().mode_width, 640);
              EXPECT_EQ(desktop().mode_height, 480);

              screen_init();
              fill_box(0, 0, 640, 1, 7);  // work-screen row 0
              plot_point(5, 399, 9);      // the last row
              present_screen();
              page = copy_page(exclusive_pages().visible);
              picture = stand_in::desktop_picture();

              // Display rows: 40 is the first work-screen row, above it clamps to 0.
              for (int y : {40, 10, 0, 41, 240, 439, 479}) {
                stand_in_testing::user_move(17, y);
                poll_mouse_events();
                EXPECT_EQ(input_state.mouse_state.x, 17);
                pointer_rows.push_back(input_state.mouse_state.y);
              }
            }),
            0);

  EXPECT_EQ(mode.width, 640);
  EXPECT_EQ(mode.height, 480);
  EXPECT_EQ(mode.bits_per_pixel, 8);
  EXPECT_EQ(caption, "Nom fen\xEAtre");
  EXPECT_EQ(style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));

  EXPECT_EQ(work_screen.zoom_factor, 1);
  EXPECT_EQ(work_screen.screen_orientation, -1);
  EXPECT_EQ(work_screen.display_origin_y, 40);
  EXPECT_EQ(work_screen.work_offset, 25600);
  EXPECT_EQ(work_screen.buffer_size, 307200);
  EXPECT_EQ(work_screen.buffer_mode, 2);

  ASSERT_EQ(page.size(), static_cast<size_t>(PAGE_WIDTH * PAGE_HEIGHT));
  EXPECT_EQ(bytes_not(page, 0, 40, 0), 0);   // the top margin stays black
  EXPECT_EQ(bytes_not(page, 40, 41, 7), 0);  // work-screen row 0
  EXPECT_EQ(at(page, 0, 41), 0);
  EXPECT_EQ(at(page, 5, 439), 9);              // work-screen row 399
  EXPECT_EQ(bytes_not(page, 440, 480, 0), 0);  // the bottom margin

  // What the display shows (and a capture writes) is the whole visible page.
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  EXPECT_EQ(picture.raw, page);

  EXPECT_EQ(pointer_rows, (std::vector<int>{0, 0, 0, 1, 200, 399, 399}));
  expect_all_released();
}

TEST_F(FullScreen, AFrameLocksOnceHoweverManyPrimitivesDraw) {
  run([&] {
    screen_init();
    present_screen();  // ends the frame of screen_init's last clear
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      // The counts run on from start-up, so each frame measures against its own starting values.
      int locks = call_count("Lock");
      int unlocks = call_count("Unlock");
      int frames = stand_in_testing::frames_shown();

      draw_line(0, 0, 639, 399, 3);
      fill_box(10, 10, 100, 50, 4);
      for (int x = 0; x < 50; ++x) plot_point(x, 200, 5);
      draw_string(8, 300, "frame");
      // The first primitive takes the lock and it stays held until present_screen, so the later
      // ones add neither a lock nor an unlock.
      EXPECT_EQ(call_count("Lock"), locks + 1);
      EXPECT_EQ(call_count("Unlock"), unlocks);

      // Between two presents, release_work_screen does not unlock: each further acquire gets the
      // same pointer back and the lock count stays put.
      unsigned char* a = acquire_work_screen();
      release_work_screen();
      unsigned char* b = acquire_work_screen();
      release_work_screen();
      unsigned char* c = acquire_work_screen();
      release_work_screen();
      EXPECT_NE(a, nullptr);
      EXPECT_EQ(a, b);
      EXPECT_EQ(b, c);
      EXPECT_EQ(a, exclusive_pages().back + 25600);  // always the hidden page
      EXPECT_EQ(a, ddraw_backend.cached_work_pointer);
      EXPECT_EQ(call_count("Lock"), locks + 1);

      present_screen();
      EXPECT_EQ(call_count("Unlock"), unlocks + 1);
      // Two flips came before the loop, the explicit present being the second, so frame 0 ends
      // with a count of 3.
      EXPECT_EQ(call_count("Flip"), frame + 3);
      EXPECT_EQ(stand_in_testing::frames_shown(), frames + 1);
      // The pointer must not outlive the unlock: after the flip the hidden page is a different
      // one, and the next acquire has to lock again.
      EXPECT_EQ(ddraw_backend.cached_work_pointer, nullptr);
      EXPECT_EQ(ddraw_backend.locked_surface, nullptr);
      // What was drawn is on the display now.
      EXPECT_EQ(exclusive_pages().visible[(40 + 200) * PAGE_WIDTH + 20], 5);
    }
  });
  EXPECT_TRUE(message_boxes().empty());
  expect_all_released();
}

TEST_F(FullScreen, AwayNothingIsDrawnAndBackTheFirstAcquireRestores) {
  std::vector<uint8_t> visible_after_return, visible_later;
  run([&] {
    screen_init();
    fill_box(0, 0, 640, 400, 20);
    present_screen();

    // Leaving with the frame's lock held: the deactivation unlocks it.
    plot_point(1, 1, 21);
    int unlocks = call_count("Unlock");
    stand_in_testing::user_focus(false);
    // The poll handles the focus change, so the checks below see its effects.
    poll_mouse_events();
    EXPECT_EQ(call_count("Unlock"), unlocks + 1);
    EXPECT_EQ(ddraw_backend.locked_surface, nullptr);
    EXPECT_EQ(ddraw_backend.cached_work_pointer, nullptr);
    EXPECT_EQ(ddraw_backend.display_paused, 1);
    EXPECT_TRUE(exclusive_pages().lost);
    EXPECT_FALSE(desktop().exclusive);  // the desktop is given back

    int locks = call_count("Lock");
    // While paused, acquire gives null without trying to lock. The drawing and both kinds of
    // present below have to cope with that, which the unchanged lock count shows.
    EXPECT_EQ(acquire_work_screen(), nullptr);
    fill_box(0, 0, 640, 400, 22);
    present_screen();
    present_and_keep();
    EXPECT_EQ(call_count("Lock"), locks);

    stand_in_testing::user_focus(true);
    // No poll is made on the way back: the pause must be over once present_screen has returned.
    present_screen();
    EXPECT_EQ(ddraw_backend.display_paused, 0);
    EXPECT_TRUE(desktop().exclusive);

    int restores = call_count("Restore");
    EXPECT_EQ(acquire_work_screen(), nullptr);  // finds the pages lost and restores them
    EXPECT_EQ(call_count("Restore"), restores + 1);
    EXPECT_FALSE(exclusive_pages().lost);
    // Coming back takes two acquires: the one that restores still returns null, and only the next
    // gives a page to draw on.
    EXPECT_NE(acquire_work_screen(), nullptr);
    release_work_screen();

    fill_box(0, 0, 640, 400, 23);
    present_screen();
    visible_after_return = copy_page(exclusive_pages().visible);
    // A second picture in another value follows at once, so that two presents in a row are checked
    // after the restore, not just the first.
    fill_box(0, 0, 640, 400, 24);
    present_screen();
    visible_later = copy_page(exclusive_pages().visible);
  });
  EXPECT_TRUE(message_boxes().empty());
  ASSERT_FALSE(visible_after_return.empty());
  EXPECT_EQ(bytes_not(visible_after_return, 40, 440, 23), 0);
  EXPECT_EQ(bytes_not(visible_later, 40, 440, 24), 0);
  expect_all_released(false);
}

TEST_F(FullScreen, AWalkThatLosesTheFocusRecoversWholeFrames) {
  // Here the script moves the focus, not the body, so the pause begins and ends while the loop is
  // presenting frames.
  start({}, "4 deactivate\n9 activate\n");
  struct Frame {
    int paused;
    bool drew;
  };
  std::vector<Frame> frames;
  std::vector<uint8_t> last;
  run([&] {
    screen_init();
    for (int f = 0; f < 16; ++f) {
      // The pause flag is read before the acquire, so the record pairs the state the acquire met
      // with what came of it.
      Frame record = {ddraw_backend.display_paused, false};
      if (acquire_work_screen()) {
        record.drew = true;
        release_work_screen();
      }
      frames.push_back(record);
      // Each frame fills with its own value, so 45 on the last page can only come from frame 15.
      fill_box(0, 0, 640, 400, 30 + f);
      present_screen();
    }
    last = copy_page(exclusive_pages().visible);
  });
  EXPECT_TRUE(message_boxes().empty());

  // Paused frames draw nothing; the first frame back restores and draws nothing at its first
  // acquire; every other frame draws.
  int paused_frames = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    // The test for f > 0 keeps f - 1 from wrapping round. If frames 5 to 8 were paused, frame 9
    // would be the first one back and would be expected not to draw, while frame 10 would draw
    // again.
    bool first_back = f > 0 && frames[f - 1].paused && !frames[f].paused;
    paused_frames += frames[f].paused;
    EXPECT_EQ(frames[f].drew, !frames[f].paused && !first_back);
  }
  // The pause has to span more than one frame and be over by the last; otherwise the loop above
  // would not have tested a recovery.
  EXPECT_GT(paused_frames, 1);
  EXPECT_FALSE(frames.back().paused);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(bytes_not(last, 40, 440, 30 + 15), 0);
  expect_all_released(false);
}

struct StartupFault {
  const char* call;
  HRESULT code;
  const char* caption;
  const char* text;
  // 0: the program runs and ends with 0; 1: without a page to draw into it ends before the
  // walk's body, with status 1.
  int status;
  const char* never_called;  // a later call that must be skipped (or null)
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from FullScreen.
class StartupFailure : public FullScreen, public ::testing::WithParamInterface<StartupFault> {};

TEST_P(StartupFailure, IsReportedAndTheProgramStillEndsCleanly) {
  const StartupFault& c = GetParam();
  stand_in_testing::fail_call(c.call, c.code);
  EXPECT_EQ(run([] {
              screen_init();
              draw_line(0, 0, 639, 399, 3);
              console_write("loading");
              present_and_keep();
              fill_box(0, 0, 640, 400, 5);
              present_screen();
            }),
            c.status);
  auto boxes = message_boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].caption, c.caption);
  EXPECT_EQ(boxes[0].text, c.text);
  // Only start-up calls are reported: later acquires found nothing to lock and said nothing.
  for (const auto& box : boxes) EXPECT_NE(box.caption, "Lock work screen !");
  EXPECT_EQ(program_body_ran(), c.status == 0);
  if (c.never_called) {
    EXPECT_EQ(call_count(c.never_called), 0) << c.never_called;
  }
  EXPECT_EQ(stand_in_testing::directdraw_objects_alive(), 0);
  EXPECT_FALSE(stand_in_testing::sound_device_exists());
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, StartupFailure,
    ::testing::Values(
        StartupFault{"DirectDrawCreate", DDERR_NODIRECTDRAWHW, "DirectDrawCreate",
                     "A hardware only DirectDraw object creation was attempted but the driver did "
                     "not support any hardware. (88760233)",
                     1, "SetCooperativeLevel"},
        StartupFault{"SetCooperativeLevel", DDERR_EXCLUSIVEMODEALREADYSET, "SetCooperativeLevel",
                     "An attempt was made to set the cooperative level when it was already set "
                     "to exclusive. (88760245)",
                     1, nullptr},
        StartupFault{"SetDisplayMode", DDERR_INVALIDMODE, "SetDisplayMode",
                     "DirectDraw does not support the requested mode (88760078)", 1, nullptr},
        StartupFault{"CreateSurface", DDERR_OUTOFVIDEOMEMORY, "CreateSurface",
                     "DirectDraw does not have enough memory to perform the operation. "
                     "(8876017c)",
                     1, "GetAttachedSurface"},
        StartupFault{"GetAttachedSurface", DDERR_SURFACENOTATTACHED, "CreateSurface",
                     "The surface asked for is not attached. (887601cc)", 1, "Lock"},
        StartupFault{"CreatePalette", DDERR_OUTOFMEMORY, "CreatePalette",
                     "DirectDraw does not have enough memory to perform the operation. "
                     "(8007000e)",
                     0, "SetEntries"},
        StartupFault{"SetPalette", DDERR_NOPALETTEHW, "SetPalette",
                     "No hardware support for 16 or 256 color palettes. (8876023d)", 0, nullptr}),
    [](const ::testing::TestParamInfo<StartupFault>& info) {
      return std::string(info.param.call);
    });

TEST_F(FullScreen, FailedLockUnlockAndPaletteCallsAreReportedAndFlipsAreNot) {
  run([&] {
    screen_init();
    present_screen();

    // One Lock fails: the acquire below gets null and a box, and the one after it succeeds.
    stand_in_testing::fail_call("Lock", DDERR_GENERIC);
    EXPECT_EQ(acquire_work_screen(), nullptr);
    // A failed ASSERT returns from this lambda only. It guards the indexing below, and the program
    // still runs to its end.
    ASSERT_EQ(message_boxes().size(), 1u);
    EXPECT_EQ(message_boxes()[0].caption, "Lock work screen !");
    EXPECT_EQ(message_boxes()[0].text, "Generic failure. (80004005)");
    EXPECT_NE(acquire_work_screen(), nullptr);  // the next one locks

    stand_in_testing::fail_call("Unlock", DDERR_NOTLOCKED);
    // The frame's lock is undone in present_screen, so that is where the failing Unlock shows.
    present_screen();
    ASSERT_EQ(message_boxes().size(), 2u);
    EXPECT_EQ(message_boxes()[1].caption, "Unlock work screen");
    // Nothing left of the earlier faults may disturb the palette call that follows.
    stand_in_testing::clear_faults();

    stand_in_testing::fail_call("SetEntries", DDERR_GENERIC);
    PaletteEntry grey = {0x8000, 0x8000, 0x8000};
    load_palette_range(100, 1, &grey);
    ASSERT_EQ(message_boxes().size(), 3u);
    EXPECT_EQ(message_boxes()[2].caption, "SetEntries");
  });
}

TEST_F(FullScreen, AFlipStillDrawingIsRetriedAndAFailedOneDropped) {
  run([&] {
    screen_init();
    fill_box(0, 0, 640, 400, 11);
    int flips = call_count("Flip");
    stand_in_testing::fail_call("Flip", DDERR_WASSTILLDRAWING);
    present_screen();
    // Two attempts for one present: the first is told that drawing is still going on, the second
    // succeeds.
    EXPECT_EQ(call_count("Flip"), flips + 2);
    EXPECT_EQ(exclusive_pages().visible[100 * PAGE_WIDTH], 11);

    fill_box(0, 0, 640, 400, 12);
    stand_in_testing::fail_call("Flip", DDERR_GENERIC);
    present_screen();
    // Only one more attempt: this error is not retried. Page row 100 is work-screen row 60, inside
    // both fills, so it would show 12 had the flip gone through.
    EXPECT_EQ(call_count("Flip"), flips + 3);
    EXPECT_EQ(exclusive_pages().visible[100 * PAGE_WIDTH], 11);  // not shown
  });
  EXPECT_TRUE(message_boxes().empty());
}

TEST_F(FullScreen, PresentAndKeepLeavesTheNewPictureOnBothPages) {
  std::vector<uint8_t> visible_a, back_a, visible_ab, back_ab;
  int frames_per_keep = 0;
  run([&] {
    screen_init();
    // The calls do not nest: two in a row give mode 1, and a single use_double_buffer below brings
    // back 2.
    use_single_buffer();
    use_single_buffer();
    EXPECT_EQ(work_screen.buffer_mode, 1);

    fill_box(0, 0, 100, 8, 40);  // A
    int frames = stand_in_testing::frames_shown();
    present_and_keep();
    frames_per_keep = stand_in_testing::frames_shown() - frames;
    visible_a = copy_page(exclusive_pages().visible);
    back_a = copy_page(exclusive_pages().back);
    EXPECT_EQ(ddraw_backend.locked_surface, nullptr);

    // A is not drawn again, so finding it on both pages afterwards shows that the first keep left
    // it there.
    fill_box(200, 100, 50, 8, 41);  // B, added to A
    present_and_keep();
    visible_ab = copy_page(exclusive_pages().visible);
    back_ab = copy_page(exclusive_pages().back);

    use_double_buffer();
    EXPECT_EQ(work_screen.buffer_mode, 2);
  });
  // One keep shows three frames, where a plain present_screen shows one.
  EXPECT_EQ(frames_per_keep, 3);
  ASSERT_FALSE(visible_a.empty());
  // A covers x 0 to 99 and work-screen rows 0 to 7, which are page rows 40 to 47. These four
  // points are its two opposite corners and the first pixels beyond its right and lower edges.
  EXPECT_EQ(at(visible_a, 0, 40), 40);
  EXPECT_EQ(at(visible_a, 99, 47), 40);
  EXPECT_EQ(at(visible_a, 100, 47), 0);
  EXPECT_EQ(at(visible_a, 0, 48), 0);
  for (const auto* page : {&visible_ab, &back_ab}) {
    EXPECT_EQ(at(*page, 0, 40), 40);
    EXPECT_EQ(at(*page, 200, 140), 41);
    EXPECT_EQ(at(*page, 249, 147), 41);
  }
  // Both pages hold the same work screen after each keep.
  EXPECT_TRUE(std::equal(visible_a.begin() + 40 * PAGE_WIDTH, visible_a.begin() + 440 * PAGE_WIDTH,
                         back_a.begin() + 40 * PAGE_WIDTH));
  // Only rows 40 to 439 are compared; the margins are left out.
  EXPECT_TRUE(std::equal(visible_ab.begin() + 40 * PAGE_WIDTH,
                         visible_ab.begin() + 440 * PAGE_WIDTH, back_ab.begin() + 40 * PAGE_WIDTH));
  expect_all_released();
}

TEST_F(FullScreen, ThePaletteGoesToTheDisplayWhole) {
  run([&] {
    // The first palette: the default colours at full strength, the rest black.
    for (int i = 0; i < 256; ++i) {
      int c = i < 16 ? palette_state.default_colors[i] : 0;
      stand_in::Rgb want = {static_cast<uint8_t>((c >> 8 & 15) * 17),
                            static_cast<uint8_t>((c >> 4 & 15) * 17),
                            static_cast<uint8_t>((c & 15) * 17)};
      EXPECT_EQ(desktop().system_palette[i], want) << i;
    }

    screen_init();
    for (int i = 0; i < 256; ++i)
      palette_state.palette_store[i] = {i * 256 + 255, (255 - i) * 257, ((i * 7) & 255) * 256};
    int transfers = call_count("SetEntries");
    upload_palette_range(200, 1);
    EXPECT_EQ(call_count("SetEntries"), transfers + 1);
    for (int i = 0; i < 256; ++i) {
      stand_in::Rgb want = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                            static_cast<uint8_t>((i * 7) & 255)};
      EXPECT_EQ(desktop().system_palette[i], want) << i;
    }
  });
  EXPECT_TRUE(message_boxes().empty());
}

TEST_F(FullScreen, ClosingTheWindowEndsTheProgramWithEverythingReleased) {
  bool after_close = false;
  EXPECT_EQ(run([&] {
              screen_init();
              fill_box(0, 0, 10, 10, 3);  // the frame's lock is held at the close
              stand_in_testing::user_close();
              // The close ends the program from within this call, so the next line is never
              // reached and after_close stays false. run still returns 0.
              poll_mouse_events();
              after_close = true;
            }),
            0);
  EXPECT_FALSE(after_close);
  EXPECT_FALSE(stand_in_testing::main_window_alive());
  EXPECT_TRUE(message_boxes().empty());
  // Lock and Unlock counts must match here too, so the lock held at the close has to be undone on
  // the way out.
  expect_all_released();
}

}  // namespace
