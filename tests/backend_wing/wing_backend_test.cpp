// The windowed backend run through the program frame (WinMain) on the headless stand-in, with
// an app_main of the test's own: the display checks and their messages, the published layout,
// the exchange of the two bitmaps, what each desktop shows of the palette, the palette messages
// and the system colours taken and given back around activation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backend/wing/wing_backend.h"
#include "platform/standin/core/core.h"
#include "platform/testing.h"
#include "tests/support/program_harness.h"
#include "tests/support/reset_list.h"
#include "zorv/backend.h"

namespace {

using stand_in::Rgb;

// Runs whole programs against a simulated desktop and checks what the backend leaves on the
// screen, in the palette, in the system colours and in the message boxes. Each test describes a
// desktop, resets everything to it, then passes a body that executes inside the program while the
// window exists. Values that depend on the live window are read inside the body, often copied to
// locals captured by reference and checked after the program has ended. Drawing goes to the work
// screen and becomes visible only with a present, whereas a palette upload on an 8-bit desktop
// changes the system palette at once.
const char* const incorrect_mode[2] = {"Incorrect Display Mode",
                                       "Change to 16, 256 or 64K colors."};
const char* const non_palettized[2] = {"Non-palettized Display",
                                       "In order to increase speed, change to 256 colors."};

// Fields other than the depth keep the defaults of DesktopSettings.
stand_in::DesktopSettings desktop_of(int depth) {
  stand_in::DesktopSettings s;
  s.depth = depth;
  return s;
}

// A fresh stand-in, library and backend; the test may then set the desktop up further.
void start(const stand_in::DesktopSettings& settings) { reset_for_test(settings); }

// Returns the program's exit code: 0 after a normal end, 1 when start-up refuses the desktop. The
// reset comes first, so message boxes and call counts read afterwards belong to this run alone.
// Tests that must prepare the desktop before the program starts call start and run_program_to_end
// separately instead.
int run(const stand_in::DesktopSettings& settings, std::function<void()> body) {
  start(settings);
  return run_program_to_end(std::move(body));
}

// Each expected item is a caption and text pair, compared in the order the boxes appeared. The
// size assertion leaves only this helper, not the calling test, and keeps the loop from indexing
// past the shorter list.
void expect_messages(const std::vector<const char* const*>& expected) {
  auto boxes = stand_in_testing::message_boxes();
  ASSERT_EQ(boxes.size(), expected.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].caption, expected[i][0]);
    EXPECT_EQ(boxes[i].text, expected[i][1]);
  }
}

// Draws f(x, y) into the work screen through the published layout.
void draw(const std::function<int(int, int)>& f) {
  unsigned char* base = acquire_work_screen();
  ASSERT_NE(base, nullptr);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    // Orientation -1 stores the top row first, so row y is at y. Otherwise the bottom row comes
    // first: with 400 rows, picture row 0 is written at memory row 399. Callers can therefore
    // always count y from the top.
    int memory_row = work_screen.screen_orientation == -1 ? y : SCREEN_HEIGHT - 1 - y;
    for (int x = 0; x < SCREEN_WIDTH; ++x)
      base[memory_row * SCREEN_WIDTH + x] = static_cast<unsigned char>(f(x, y));
  }
  release_work_screen();
}

// Column x holds index x up to 255, then the ramp starts again, so column 261 holds 5. Any row can
// thus be used to look up a palette index by its column.
int index_ramp(int x, int) { return x & 255; }

// Gives 0xRRGGBB, the form in which the desktop picture reports its pixels: {0x12, 0x34, 0x56}
// becomes 0x123456.
uint32_t pack(Rgb c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// Every entry given with each byte b as b x 257, so the display shows exactly b.
std::vector<PaletteEntry> image_palette() {
  std::vector<PaletteEntry> p(256);
  // Entry 1 is (257, 65278, 9509), shown as (1, 254, 37). Red rises while green falls, so no two
  // entries are alike and a shifted or reversed upload is noticed.
  for (int i = 0; i < 256; ++i) p[i] = {i * 257, (255 - i) * 257, ((i * 37) & 255) * 257};
  return p;
}

// Only the high byte of a 16-bit component reaches the display: 0xFEFE is shown as 0xFE.
Rgb shown(const PaletteEntry& e) {
  return {static_cast<uint8_t>(e.red >> 8), static_cast<uint8_t>(e.green >> 8),
          static_cast<uint8_t>(e.blue >> 8)};
}

// Asks for the screen's own palette, not the one the program stored, so it shows what actually
// took effect. The entry starts zeroed and reads as black if nothing is filled in.
Rgb system_entry(int i) {
  PALETTEENTRY e{};
  GetSystemPaletteEntries(GetDC(nullptr), static_cast<UINT>(i), 1, &e);
  return {e.peRed, e.peGreen, e.peBlue};
}

TEST(WingBackend, RefusesDesktopsOfOtherDepths) {
  for (int depth : {24, 32}) {
    EXPECT_EQ(run(desktop_of(depth), [] {}), 1);
    EXPECT_FALSE(program_body_ran()) << depth;
    // The depth is checked before any window is made, so a refusal leaves only the message box and
    // the exit code.
    EXPECT_EQ(stand_in_testing::windows_created(), 0) << depth;
    expect_messages({incorrect_mode});
  }
}

TEST(WingBackend, ScreenMustHoldTheWholeWorkScreen) {
  // The accepted case is the exact minimum. Each refused case misses one dimension by a single
  // pixel while the other is more than large enough, so both limits are tested separately.
  const struct {
    int width, height;
    bool accepted;
  } cases[] = {{640, 400, true}, {639, 480, false}, {1024, 399, false}};
  for (const auto& c : cases) {
    stand_in::DesktopSettings s;
    s.screen_width = c.width;
    s.screen_height = c.height;
    // Refused: said in one line, and the program ends with 1.
    EXPECT_EQ(run(s, [] { screen_init(); }), c.accepted ? 0 : 1);
    EXPECT_EQ(program_body_ran(), c.accepted) << c.width << "x" << c.height;
    EXPECT_EQ(stand_in_testing::windows_created(), c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_TRUE(stand_in_testing::message_boxes().empty());
    } else {
      const char* const too_small[] = {"korvath", "The screen is smaller than 640 x 400 pixels."};
      expect_messages({too_small});
    }
  }
}

TEST(WingBackend, SixteenBitsShowTheStoredColoursThroughTheColourTables) {
  // Fixed colours, what a 5-6-5 display shows of each (the top bits of each channel repeated
  // into the low ones) and the two bytes it holds, low byte first.
  struct Case {
    Rgb colour;
    uint32_t shown;
    uint8_t low, high;
  };
  // Take 0x12, 0x34, 0x56: cut to 5, 6 and 5 bits they are 2, 13 and 10, packed as 0x11AA and
  // stored as AA 11. Widened again, red gives 0x10, green 0x34 and blue 0x52, hence 0x103452.
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF}, 0xFFFFFF, 0xFF, 0xFF}, {{0x12, 0x34, 0x56}, 0x103452, 0xAA, 0x11},
      {{0x80, 0x80, 0x80}, 0x848284, 0x10, 0x84}, {{0xFF, 0x00, 0x7F}, 0xFF007B, 0x0F, 0xF8},
      {{0x07, 0x03, 0xF8}, 0x0000FF, 0x1F, 0x00}, {{0x00, 0xFF, 0x00}, 0x00FF00, 0xE0, 0x07},
  };
  const int count = static_cast<int>(std::size(cases));
  std::vector<uint32_t> got;
  std::vector<uint8_t> raw;
  run(desktop_of(16), [&] {
    // A 16-bit desktop reports the same palette mode as an 8-bit one; only the 4-bit desktop
    // reports 0.
    EXPECT_EQ(wing_palette_mode(), 1);
    EXPECT_EQ(wing_display_depth(), 16);
    screen_init();
    std::vector<PaletteEntry> p;
    // The shift puts each byte in the high half of its 16-bit component, the half that is shown.
    for (const Case& c : cases) p.push_back({c.colour.r << 8, c.colour.g << 8, c.colour.b << 8});
    // Loading from entry 1 makes index i carry case i - 1, and leaves entry 0 out of the test.
    load_palette_range(1, count, p.data());
    draw(index_ramp);
    present_screen();
    got = stand_in::desktop_picture().rgb;
    raw = stand_in::desktop_picture().raw;
  });
  expect_messages({non_palettized});
  ASSERT_EQ(got.size(), 640u * 400u);
  ASSERT_EQ(raw.size(), 2u * 640u * 400u);
  for (int i = 1; i <= count; ++i) {
    // Row 300, column i of the ramp holds index i. With two bytes per pixel, its low byte is at 2
    // * at and its high byte right after.
    size_t at = static_cast<size_t>(300 * 640 + i);
    EXPECT_EQ(got[at], cases[i - 1].shown) << i;
    EXPECT_EQ(raw[2 * at], cases[i - 1].low) << i;
    EXPECT_EQ(raw[2 * at + 1], cases[i - 1].high) << i;
  }
}

TEST(WingBackend, FourBitsShowTheDisplaysSixteenColoursAndNothingElse) {
  std::vector<uint8_t> before, after;
  std::vector<uint32_t> colours;
  run(desktop_of(4), [&] {
    EXPECT_EQ(wing_palette_mode(), 0);
    screen_init();
    draw(index_ramp);
    present_screen();
    // This picture is taken under the start-up palette and the later one under the image palette.
    // Their equality shows that uploads have no effect on this desktop.
    before = stand_in::desktop_picture().raw;
    colours = stand_in::desktop_picture().rgb;
    std::vector<PaletteEntry> p = image_palette();
    load_palette_range(0, 256, p.data());
    draw(index_ramp);
    present_screen();
    after = stand_in::desktop_picture().raw;
  });
  expect_messages({non_palettized});
  ASSERT_EQ(before.size(), 640u * 400u);
  // Indices the display lacks come out as 0: column 15 shows 15, column 16 shows 0, and column
  // 261, holding index 5, shows 5.
  for (int x = 0; x < 640; ++x)
    EXPECT_EQ(before[static_cast<size_t>(x)], (x & 255) < 16 ? (x & 255) : 0) << x;
  // In row 0 the column equals the index here, so these are the display's own colours 9 and 8.
  EXPECT_EQ(colours[9], 0xFF0000u);
  EXPECT_EQ(colours[8], 0x808080u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(stand_in_testing::call_count("AnimatePalette"), 0);
}

TEST(WingBackend, EightBitsIdentityPaletteLandsIndexForIndex) {
  std::vector<Rgb> after_init(256), after_image(256);
  stand_in::Picture picture;
  run(desktop_of(8), [&] {
    EXPECT_EQ(wing_palette_mode(), 1);
    screen_init();
    for (int i = 0; i < 256; ++i) after_init[static_cast<size_t>(i)] = system_entry(i);
    std::vector<PaletteEntry> p = image_palette();
    load_palette_range(0, 256, p.data());
    // Read before anything is drawn or presented: the upload alone must have changed the system
    // palette.
    for (int i = 0; i < 256; ++i) after_image[static_cast<size_t>(i)] = system_entry(i);
    draw(index_ramp);
    present_screen();
    picture = stand_in::desktop_picture();
  });
  EXPECT_TRUE(stand_in_testing::message_boxes().empty());
  // After the start-up: the default colours in 1 to 15, the red ramp above, black and white.
  EXPECT_EQ(after_init[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(after_init[1], (Rgb{0, 0, 128}));
  EXPECT_EQ(after_init[15], (Rgb{240, 240, 240}));
  for (int i = 16; i < 255; ++i)
    EXPECT_EQ(after_init[static_cast<size_t>(i)], (Rgb{static_cast<uint8_t>(i), 0, 0})) << i;
  EXPECT_EQ(after_init[255], (Rgb{255, 255, 255}));
  // The image's colours exactly, except the two ends, which are never animated.
  std::vector<PaletteEntry> p = image_palette();
  for (int i = 1; i < 255; ++i)
    EXPECT_EQ(after_image[static_cast<size_t>(i)], shown(p[static_cast<size_t>(i)])) << i;
  EXPECT_EQ(after_image[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(after_image[255], (Rgb{255, 255, 255}));
  // The picture holds the drawn indices themselves, shown in the image's colours.
  ASSERT_EQ(picture.raw.size(), 640u * 400u);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(picture.raw[static_cast<size_t>(200 * 640 + x)], x);
    // Both ends stay black and white whatever the image asks for. Here it asks for green at 0 and
    // (255, 0, 219) at 255, so comparing them with the image would fail.
    if (x > 0 && x < 255) {
      EXPECT_EQ(picture.rgb[static_cast<size_t>(200 * 640 + x)],
                pack(shown(p[static_cast<size_t>(x)])));
    }
  }
}

TEST(WingBackend, UploadsOfEntryZeroOr255AloneAnimateNothing) {
  run(desktop_of(8), [&] {
    screen_init();
    // Start-up may animate the palette itself, so the later counts are compared with this baseline
    // instead of zero.
    int animations = stand_in_testing::call_count("AnimatePalette");
    const PaletteEntry grey = {0x8000, 0x8000, 0x8000};
    for (int index : {0, 255}) {
      Rgb before = system_entry(index);
      load_palette_range(index, 1, &grey);
      // The stored palette takes the new grey even though the screen entry does not change.
      EXPECT_EQ(palette_state.palette_store[index].red, 0x8000) << index;
      EXPECT_EQ(system_entry(index), before) << index;
    }
    EXPECT_EQ(stand_in_testing::call_count("AnimatePalette"), animations);
    // A range reaching both ends animates what lies between: 1 to 15.
    load_palette_range(0, 16, palette_state.palette_store);
    // A single call covers the whole trimmed range; the entries are not animated one at a time.
    EXPECT_EQ(stand_in_testing::call_count("AnimatePalette"), animations + 1);
  });
}

TEST(WingBackend, BothOrientationsGiveTheSamePicture) {
  std::vector<uint8_t> pictures[2];
  for (int k = 0; k < 2; ++k) {
    stand_in::DesktopSettings s;
    s.dib_orientation = k == 0 ? -1 : 1;
    run(s, [&] {
      EXPECT_EQ(work_screen.screen_orientation, s.dib_orientation);
      screen_init();
      // Neighbouring rows differ by 5, so a picture turned upside down would not match.
      draw([](int x, int y) { return (x / 3 + y * 5) & 255; });
      present_screen();
      pictures[k] = stand_in::desktop_picture().raw;
    });
  }
  ASSERT_EQ(pictures[0].size(), 640u * 400u);
  EXPECT_EQ(pictures[0][0], 0);
  // The top left pixel must be 0 and the bottom left 1995 & 255 = 203. Without these two checks,
  // both orientations could be upside down and still equal each other.
  EXPECT_EQ(pictures[0][static_cast<size_t>(399 * 640)], (399 * 5) & 255);
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(WingBackend, PublishedLayout) {
  // The body reads these fields without calling screen_init, so the layout must already be
  // published when the body starts.
  run(desktop_of(8), [] {
    EXPECT_EQ(work_screen.zoom_factor, 1);
    EXPECT_EQ(work_screen.screen_orientation, -1);
    EXPECT_EQ(work_screen.display_origin_y, 0);
    EXPECT_EQ(work_screen.work_offset, 0);
    // One byte for each of 640 x 400 pixels.
    EXPECT_EQ(work_screen.buffer_size, 256000);
    EXPECT_EQ(work_screen.buffer_mode, 2);
  });
}

TEST(WingBackend, PresentsExchangeTheBitmapsInDoubleBufferMode) {
  run(desktop_of(8), [] {
    // The pair is the bitmap being drawn into, then the one on display. In double-buffer mode they
    // differ, and a present swaps them.
    auto indices = [] { return std::pair{wing_work_index(), wing_display_index()}; };
    EXPECT_EQ(indices(), (std::pair{0, 1}));
    screen_init();  // presents once
    EXPECT_EQ(indices(), (std::pair{1, 0}));
    // The work index is 1 here, so this address belongs to bitmap 1 and must come back whenever
    // the work index is 1 again.
    unsigned char* first = acquire_work_screen();
    draw([](int, int) { return 7; });
    present_screen();
    EXPECT_EQ(indices(), (std::pair{0, 1}));
    EXPECT_NE(acquire_work_screen(), first);
    EXPECT_EQ(stand_in::desktop_picture().raw[1234], 7);  // the bitmap just drawn is shown
    // Nothing was drawn since the last present, so this one brings back the older bitmap. A
    // present exchanges the two and does not copy one into the other.
    present_screen();
    EXPECT_EQ(indices(), (std::pair{1, 0}));
    EXPECT_EQ(acquire_work_screen(), first);
    EXPECT_EQ(stand_in::desktop_picture().raw[1234], 0);  // cleared by screen_init
    present_screen();
    EXPECT_EQ(indices(), (std::pair{0, 1}));

    // The work index moves to the bitmap on display, so later drawing goes into what is already
    // shown. Presents then have nothing to exchange, and a repeated call changes nothing.
    use_single_buffer();
    EXPECT_EQ(indices(), (std::pair{1, 1}));
    EXPECT_EQ(work_screen.buffer_mode, 1);
    present_screen();
    EXPECT_EQ(indices(), (std::pair{1, 1}));
    use_single_buffer();
    EXPECT_EQ(indices(), (std::pair{1, 1}));
    // The display stays on bitmap 1 and work moves to the other one, so the switch itself does not
    // change the picture.
    use_double_buffer();
    EXPECT_EQ(indices(), (std::pair{0, 1}));
    EXPECT_EQ(work_screen.buffer_mode, 2);
    // Unlike present_screen, this leaves both indices where they were in double-buffer mode.
    present_and_keep();
    EXPECT_EQ(indices(), (std::pair{0, 1}));
  });
}

TEST(WingBackend, OwnPaletteChangeIsIgnoredAnotherOneIsUndone) {
  // Starts at -1 so that the 0 expected later can only come from the message's answer.
  LRESULT own = -1;
  int realizations_before = 0, realizations_after = 0;
  std::vector<Rgb> ours(6), after(6);
  run(desktop_of(8), [&] {
    screen_init();
    for (int i = 0; i < 6; ++i) ours[static_cast<size_t>(i)] = system_entry(i);
    realizations_before = stand_in_testing::call_count("RealizePalette");
    // The first parameter names the window that caused the change. A window that realized its
    // palette again in answer to its own change would send the message anew, without end, so the
    // count of realizations must stay put.
    own = SendMessageA(frame_state.main_window, WM_PALETTECHANGED,
                       reinterpret_cast<WPARAM>(frame_state.main_window), 0);
    realizations_after = stand_in_testing::call_count("RealizePalette");

    // Another palette takes entries 1 to 5 of the screen; the window takes them back.
    struct {
      // Laid out like LOGPALETTE, which declares only one entry, with room for six.
      WORD version, count;
      PALETTEENTRY entries[6];
    } other = {0x300, 6, {{0, 0, 0, 0}}};
    // PC_RESERVED keeps these entries from being matched to colours already on the screen, so they
    // really claim places. Entry 0 stays black.
    for (int i = 1; i < 6; ++i) other.entries[i] = {0, 200, 0, PC_RESERVED};
    HDC screen = GetDC(nullptr);
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&other));
    SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    ReleaseDC(nullptr, screen);
    // No poll comes between the foreign realization and these reads, so the window must have taken
    // its entries back by now.
    for (int i = 0; i < 6; ++i) after[static_cast<size_t>(i)] = system_entry(i);
  });
  EXPECT_EQ(own, 0);
  EXPECT_EQ(realizations_after, realizations_before);
  EXPECT_EQ(after, ours);
  // Guards the comparison above: it would also hold if both reads had given the same wrong
  // colours.
  EXPECT_EQ(ours[1], (Rgb{0, 0, 128}));
}

// The order matters: position i here belongs to position i of mono.
constexpr int switched[19] = {
    COLOR_ACTIVEBORDER,    COLOR_ACTIVECAPTION, COLOR_APPWORKSPACE,  COLOR_BACKGROUND,
    COLOR_BTNFACE,         COLOR_BTNSHADOW,     COLOR_BTNTEXT,       COLOR_CAPTIONTEXT,
    COLOR_GRAYTEXT,        COLOR_HIGHLIGHT,     COLOR_HIGHLIGHTTEXT, COLOR_INACTIVEBORDER,
    COLOR_INACTIVECAPTION, COLOR_MENU,          COLOR_MENUTEXT,      COLOR_SCROLLBAR,
    COLOR_WINDOW,          COLOR_WINDOWFRAME,   COLOR_WINDOWTEXT};
constexpr COLORREF B = RGB(0, 0, 0), W = RGB(255, 255, 255);
// Texts contrast with their grounds: COLOR_WINDOW is white with black COLOR_WINDOWTEXT, and
// COLOR_HIGHLIGHT is black with white COLOR_HIGHLIGHTTEXT. Black and white are also the two
// palette ends that are never animated, so they survive an image's palette.
constexpr COLORREF mono[19] = {B, W, W, W, W, B, B, B, B, B, W, W, W, W, B, W, W, B, B};

std::vector<COLORREF> switched_colours() {
  std::vector<COLORREF> v;
  for (int e : switched) v.push_back(GetSysColor(e));
  return v;
}

TEST(WingBackend, ActivationTakesTheStaticColoursDeactivationGivesThemBack) {
  for (int depth : {8, 16}) {
    start(desktop_of(depth));
    // Read between the reset and the program's start, before activation can replace the colours.
    std::vector<COLORREF> original = switched_colours();
    std::vector<COLORREF> active, inactive, again;
    UINT use_active = 0, use_inactive = 0;
    run_program_to_end([&] {
      screen_init();
      active = switched_colours();
      use_active = GetSystemPaletteUse(GetDC(nullptr));
      stand_in_testing::user_focus(false);
      // Each focus change is followed by a poll before the colours are read, so the test does not
      // rely on user_focus switching them by itself.
      poll_mouse_events();
      inactive = switched_colours();
      use_inactive = GetSystemPaletteUse(GetDC(nullptr));
      stand_in_testing::user_focus(true);
      poll_mouse_events();
      again = switched_colours();
    });
    EXPECT_EQ(active, std::vector<COLORREF>(mono, mono + 19)) << depth;
    EXPECT_EQ(inactive, original) << depth;
    EXPECT_EQ(again, active) << depth;
    // The colours are switched at both depths, but the use of the system palette is only checked
    // where the display has one.
    if (depth == 8) {
      EXPECT_EQ(use_active, static_cast<UINT>(SYSPAL_NOSTATIC));
      EXPECT_EQ(use_inactive, static_cast<UINT>(SYSPAL_STATIC));
    }
  }
}

TEST(WingBackend, DeactivationWithoutASavingActivationGivesNothingBack) {
  start(desktop_of(8));
  HDC screen = GetDC(nullptr);
  // With the static colours already given up before the program starts, activation saves and
  // switches nothing, so deactivation has nothing to restore.
  SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
  const int element = COLOR_WINDOW;
  // A colour that is neither black nor white, so a switch to the mono set would show up in the
  // comparisons.
  const COLORREF marker = RGB(1, 2, 3);
  SetSysColors(1, &element, &marker);
  std::vector<COLORREF> original = switched_colours();
  std::vector<COLORREF> active, inactive;
  UINT use_inactive = 0;
  run_program_to_end([&] {
    active = switched_colours();
    stand_in_testing::user_focus(false);
    poll_mouse_events();
    inactive = switched_colours();
    use_inactive = GetSystemPaletteUse(GetDC(nullptr));
  });
  EXPECT_EQ(active, original);
  EXPECT_EQ(inactive, original);
  // Had deactivation restored regardless, this would read SYSPAL_STATIC.
  EXPECT_EQ(use_inactive, static_cast<UINT>(SYSPAL_NOSTATIC));
}

TEST(WingBackend, ShutdownReleasesEverything) {
  EXPECT_EQ(run(desktop_of(8),
                [] {
                  screen_init();
                  // Establishes that the device was there during the run, which gives its absence
                  // afterwards a meaning.
                  EXPECT_TRUE(stand_in_testing::sound_device_exists());
                }),
            0);
  EXPECT_TRUE(program_body_ran());
  EXPECT_FALSE(stand_in_testing::main_window_alive());
  EXPECT_FALSE(stand_in_testing::sound_device_exists());
  EXPECT_EQ(stand_in_testing::call_count("DeleteDC"), 1);
  // Only a lower bound, unlike the exact count of device contexts above, so freeing further
  // objects does not fail the test.
  EXPECT_GE(stand_in_testing::call_count("DeleteObject"), 3);
  EXPECT_TRUE(stand_in_testing::pointer_visible());
}

}  // namespace
