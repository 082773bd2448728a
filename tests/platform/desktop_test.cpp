// The desktop model: settings from the environment, device capabilities, how colours become
// desktop values at each depth, and copying 8-bit DIBs onto a window's client surface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/user/user.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

using stand_in::DesktopSettings;
using stand_in::Rgb;

struct EnvVar {
  const char* name;
  const char* value;  // null: unset
};

DesktopSettings settings_with(std::initializer_list<EnvVar> vars) {
  // Clears what the surrounding environment may hold, so a variable not listed really is absent
  // and shows its default.
  for (const char* n : {"KORVATH_DEPTH", "KORVATH_SCREEN", "KORVATH_DIB_ORIENTATION",
                        "KORVATH_SOUND", "KORVATH_REFRESH"})
    unsetenv(n);
  for (const EnvVar& v : vars)
    if (v.value) setenv(v.name, v.value, 1);
  DesktopSettings s = stand_in::settings_from_environment();
  // The settings have been read by now; unsetting keeps these values from later tests.
  for (const EnvVar& v : vars) unsetenv(v.name);
  return s;
}

TEST(Settings, DefaultsAreThePaletteDesktopTheProgramWasMadeFor) {
  DesktopSettings s = settings_with({});
  EXPECT_EQ(s.depth, 8);
  EXPECT_TRUE(s.hardware_palette);
  EXPECT_EQ(s.screen_width, 1024);
  EXPECT_EQ(s.screen_height, 768);
  EXPECT_EQ(s.dib_orientation, -1);
  EXPECT_EQ(s.sound, stand_in::SoundSetting::present);
  EXPECT_EQ(s.refresh_hz, -1);
}

TEST(Settings, EachVariableAndMalformedValuesKeepTheDefault) {
  DesktopSettings s = settings_with({{"KORVATH_DEPTH", "16"},
                                     {"KORVATH_SCREEN", "639x480"},
                                     {"KORVATH_DIB_ORIENTATION", "1"},
                                     {"KORVATH_SOUND", "refuse"},
                                     {"KORVATH_REFRESH", "0"}});
  EXPECT_EQ(s.depth, 16);
  EXPECT_EQ(s.screen_width, 639);
  EXPECT_EQ(s.screen_height, 480);
  EXPECT_EQ(s.dib_orientation, 1);
  EXPECT_EQ(s.sound, stand_in::SoundSetting::refuse);
  // Zero is a value of its own here, distinct from the default -1.
  EXPECT_EQ(s.refresh_hz, 0);
  // The suffix leaves the depth at 8 and only clears hardware_palette.
  s = settings_with({{"KORVATH_DEPTH", "8-nopalette"}, {"KORVATH_SOUND", "absent"}});
  EXPECT_EQ(s.depth, 8);
  EXPECT_FALSE(s.hardware_palette);
  EXPECT_EQ(s.sound, stand_in::SoundSetting::absent);
  // Each value is wrong in its own way: an unsupported depth, a missing height, an orientation
  // other than the accepted 1, an unknown word, and letters after a number.
  s = settings_with({{"KORVATH_DEPTH", "12"},
                     {"KORVATH_SCREEN", "640x"},
                     {"KORVATH_DIB_ORIENTATION", "0"},
                     {"KORVATH_SOUND", "loud"},
                     {"KORVATH_REFRESH", "60Hz"}});
  EXPECT_EQ(s.depth, 8);
  EXPECT_EQ(s.screen_width, 1024);
  EXPECT_EQ(s.screen_height, 768);
  EXPECT_EQ(s.dib_orientation, -1);
  EXPECT_EQ(s.sound, stand_in::SoundSetting::present);
  EXPECT_EQ(s.refresh_hz, -1);
  // Taken as width x height this is 0 by 400, and a width of zero is refused, so 1024 stays.
  s = settings_with({{"KORVATH_SCREEN", "0x400"}});
  EXPECT_EQ(s.screen_width, 1024);
}

// One rule for every setting: blanks around the value do not count, blanks inside it make it
// malformed (strtol alone took " 8" for a depth and a refresh, and "640x 400" for a screen).
TEST(Settings, BlanksAroundAValueCountForNoSettingAndInsideForNone) {
  DesktopSettings s = settings_with({{"KORVATH_DEPTH", " 16 "},
                                     {"KORVATH_SCREEN", "\t640x400 "},
                                     {"KORVATH_DIB_ORIENTATION", " 1"},
                                     {"KORVATH_SOUND", "absent  "},
                                     {"KORVATH_REFRESH", " 8"}});
  EXPECT_EQ(s.depth, 16);
  EXPECT_EQ(s.screen_width, 640);
  EXPECT_EQ(s.screen_height, 400);
  EXPECT_EQ(s.dib_orientation, 1);
  EXPECT_EQ(s.sound, stand_in::SoundSetting::absent);
  EXPECT_EQ(s.refresh_hz, 8);
  s = settings_with(
      {{"KORVATH_SCREEN", "640x 400"}, {"KORVATH_REFRESH", "6 0"}, {"KORVATH_DEPTH", "1 6"}});
  EXPECT_EQ(s.screen_width, 1024);
  EXPECT_EQ(s.refresh_hz, -1);
  EXPECT_EQ(s.depth, 8);
  long n = 0;
  // parse_number itself refuses a leading blank, so blanks have to be removed before the text
  // reaches it.
  EXPECT_FALSE(stand_in::parse_number(" 8", 0, 10, &n));
  setenv("KORVATH_HOST", "  headless\n", 1);
  EXPECT_EQ(stand_in::setting_value("KORVATH_HOST"), "headless");
  setenv("KORVATH_HOST", "   ", 1);
  EXPECT_EQ(stand_in::setting_value("KORVATH_HOST"), "");
  // settings_with() does not clear this variable, so the test must do it.
  unsetenv("KORVATH_HOST");
}

TEST(DisplayFacts, CapabilitiesFollowTheDepth) {
  struct Case {
    int depth;
    bool palette;
    int rastercaps, numcolors;
  };
  // The palette flag matters only at 8 bits: the other depths have it set and still report no
  // RC_PALETTE. NUMCOLORS is 20 for the static colours, 16 at 4 bits, and -1 otherwise.
  for (Case c : {Case{8, true, RC_PALETTE, 20}, Case{8, false, 0, -1}, Case{4, true, 0, 16},
                 Case{16, true, 0, -1}, Case{24, true, 0, -1}, Case{32, true, 0, -1}}) {
    DesktopSettings s;
    s.depth = c.depth;
    s.hardware_palette = c.palette;
    s.screen_width = 639;
    s.screen_height = 480;
    stand_in_testing::reset(s);
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // Depth may be spread over several planes, so only the product of the two is fixed.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), c.depth);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, c.rastercaps) << c.depth;
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.numcolors) << c.depth;
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 639);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  }
  stand_in_testing::reset();
  // With SYSPAL_NOSTATIC only black and white remain reserved, hence 2 colours instead of 20.
  stand_in::desktop().palette_use = SYSPAL_NOSTATIC;
  EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), NUMCOLORS), 2);
  // The forced failure comes last, so no GetDC that the test depends on can meet it.
  stand_in_testing::fail_call("GetDC", 1);
  EXPECT_EQ(GetDC(nullptr), nullptr);
}

TEST(DisplayFacts, SystemColoursAreAPlainTable) {
  stand_in_testing::reset();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  int elements[2] = {COLOR_WINDOW, COLOR_BTNFACE};
  COLORREF colours[2] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  EXPECT_TRUE(SetSysColors(2, elements, colours));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(4, 5, 6));
  int bad[2] = {COLOR_WINDOW, 99};
  EXPECT_FALSE(SetSysColors(2, bad, colours));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  // Brings back the default colours, which also keeps the changes above from later tests.
  stand_in_testing::reset();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST(SystemPalette, StaticColoursAtTheEnds) {
  stand_in_testing::reset();
  // At 8 bits the 20 static colours sit in two groups, entries 0 to 9 and 246 to 255; at 4 bits,
  // below, the 16 colours are entries 0 to 15.
  const Rgb* p = stand_in::desktop().system_palette;
  EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(p[8], (Rgb{192, 220, 192}));
  EXPECT_EQ(p[9], (Rgb{166, 202, 240}));
  EXPECT_EQ(p[246], (Rgb{255, 251, 240}));
  EXPECT_EQ(p[247], (Rgb{160, 160, 164}));
  EXPECT_EQ(p[255], (Rgb{255, 255, 255}));
  DesktopSettings s;
  s.depth = 4;
  stand_in_testing::reset(s);
  p = stand_in::desktop().system_palette;
  EXPECT_EQ(p[8], (Rgb{128, 128, 128}));
  EXPECT_EQ(p[9], (Rgb{255, 0, 0}));
  EXPECT_EQ(p[15], (Rgb{255, 255, 255}));
}

TEST(DesktopValue, TranslationAtEachDepth) {
  stand_in_testing::reset();  // 8 bits, palette
  // Two equal entries make the order of choice visible: index 101 keeps itself, while index 5,
  // whose colour differs, gets the first match, 100.
  stand_in::desktop().system_palette[100] = {10, 20, 30};
  stand_in::desktop().system_palette[101] = {10, 20, 30};
  EXPECT_EQ(stand_in::desktop_value(101, {10, 20, 30}), 101u);  // its own entry
  EXPECT_EQ(stand_in::desktop_value(5, {10, 20, 30}), 100u);    // else the first exact one
  EXPECT_EQ(stand_in::desktop_value(5, {250, 2, 3}), 249u);     // else the nearest
  EXPECT_EQ(stand_in::desktop_colour(249), (Rgb{255, 0, 0}));

  DesktopSettings s;
  s.depth = 4;
  stand_in_testing::reset(s);
  EXPECT_EQ(stand_in::desktop_value(0, {255, 0, 0}), 9u);
  EXPECT_EQ(stand_in::desktop_value(200, {120, 120, 130}), 8u);
  EXPECT_EQ(stand_in::desktop_value(3, {200, 200, 200}), 7u);
  EXPECT_EQ(stand_in::desktop_colour(12), (Rgb{0, 0, 255}));

  s.depth = 16;
  stand_in_testing::reset(s);
  EXPECT_EQ(stand_in::desktop_value(0, {255, 255, 255}), 0xFFFFu);
  // Red and blue keep their top 5 bits and green its top 6: 0x80 >> 3 = 0x10, 0x40 >> 2 = 0x10,
  // 0x08 >> 3 = 1.
  EXPECT_EQ(stand_in::desktop_value(0, {0x80, 0x40, 0x08}), (0x10u << 11) | (0x10u << 5) | 1u);
  // Going back, full 5 and 6 bit fields must widen to 255, where a plain shift would give 248 and
  // 252.
  EXPECT_EQ(stand_in::desktop_colour(0xFFFF), (Rgb{255, 255, 255}));
  EXPECT_EQ(stand_in::desktop_colour(0xF800), (Rgb{255, 0, 0}));

  for (int depth : {24, 32}) {
    s.depth = depth;
    stand_in_testing::reset(s);
    // Red is in the high byte here, unlike a COLORREF, which has it in the low one. The index 7
    // plays no part.
    EXPECT_EQ(stand_in::desktop_value(7, {1, 2, 3}), 0x010203u);
    EXPECT_EQ(stand_in::desktop_colour(0x0A0B0C), (Rgb{10, 11, 12}));
  }
}

// A window whose client surface is w x h, and its device context.
HDC client_dc(int w, int h) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Test";
  RegisterClassA(&wc);
  // WS_POPUP has no border or caption, so the client area is exactly w x h.
  HWND win =
      CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
  return GetDC(win);
}

// Lays out a BITMAPINFO with a full table of 256 colours, since the platform's type declares just
// one. The cast in info() depends on the header coming first and the colours directly after it, so
// keep the member order.
struct Dib {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Gives colour i the value of system palette entry i, so at 8 bits an index translates to itself.
// Call it after reset(), as it copies the palette of that moment. A negative h makes the DIB
// top-down.
Dib system_palette_dib(int w, int h) {
  Dib d;
  d.header.biSize = sizeof(BITMAPINFOHEADER);
  d.header.biWidth = w;
  d.header.biHeight = h;
  d.header.biPlanes = 1;
  d.header.biBitCount = 8;
  for (int i = 0; i < 256; ++i) {
    Rgb c = stand_in::desktop().system_palette[i];
    // RGBQUAD stores blue first, so the components are swapped round.
    d.colours[i] = {c.b, c.g, c.r, 0};
  }
  return d;
}

TEST(SetDIBitsToDevice, IdentityTableCopiesTheBytesBottomUpAndTopDown) {
  stand_in_testing::reset();
  HDC dc = client_dc(8, 4);
  stand_in::ClientSurface* s = stand_in::client_surface_of(dc);
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> bits(8 * 4);
  // The values run from 3 to 31 * 7 + 3 = 220, all different and within a byte, so a misplaced row
  // or column shows up.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7 + 3);
  for (int orientation : {-1, 1}) {
    Dib d = system_palette_dib(8, 4 * orientation);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 8, 4, 0, 0, 0, 4, bits.data(), d.info(), DIB_RGB_COLORS),
              4);
    for (int y = 0; y < 4; ++y) {
      // A bottom-up DIB stores its lowest row first: screen row 0 comes from memory row 3.
      int memory_row = orientation < 0 ? y : 3 - y;
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(s->indices[static_cast<size_t>(y * 8 + x)],
                  bits[static_cast<size_t>(memory_row * 8 + x)])
            << "orientation " << orientation << " at " << x << "," << y;
    }
  }
}

TEST(SetDIBitsToDevice, OtherTablesTranslateAndTheRectangleIsClipped) {
  DesktopSettings settings;
  settings.depth = 16;
  stand_in_testing::reset(settings);
  HDC dc = client_dc(4, 2);
  stand_in::ClientSurface* s = stand_in::client_surface_of(dc);
  ASSERT_NE(s, nullptr);
  Dib d = system_palette_dib(4, -2);
  d.colours[1] = {0, 0, 255, 0};  // blue, green, red: pure red
  d.colours[2] = {255, 0, 0, 0};  // pure blue
  // Two rows of four pixels, red and blue alternating; a width of 4 needs no padding.
  std::vector<uint8_t> bits = {1, 2, 1, 2, 2, 1, 2, 1};
  // Drawn one column right of the origin: the last source column falls outside.
  SetDIBitsToDevice(dc, 1, 0, 4, 2, 0, 0, 0, 2, bits.data(), d.info(), DIB_RGB_COLORS);
  EXPECT_EQ(s->values[0], 0u);  // untouched black
  EXPECT_EQ(s->values[1], 0xF800u);
  EXPECT_EQ(s->values[2], 0x001Fu);
  EXPECT_EQ(s->values[3], 0xF800u);
  // Value 5 is row 1, column 1, and takes the first pixel of the second source row, index 2, blue.
  EXPECT_EQ(s->values[5], 0x001Fu);
  // Not an 8-bit DIB, or not a window's device context: nothing happens.
  d.header.biBitCount = 24;
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 2, bits.data(), d.info(), DIB_RGB_COLORS),
            0);
  // Back to a valid depth, so that the device context is the only reason left to refuse.
  d.header.biBitCount = 8;
  EXPECT_EQ(SetDIBitsToDevice(GetDC(nullptr), 0, 0, 4, 2, 0, 0, 0, 2, bits.data(), d.info(),
                              DIB_RGB_COLORS),
            0);
}

TEST(Blit8Bit, ZoomAndClipping) {
  stand_in_testing::reset();
  stand_in::ClientSurface s;
  s.width = 5;
  s.height = 3;
  s.indices.assign(15, 0);
  Dib d = system_palette_dib(2, -2);
  uint8_t bits[8] = {1, 2, 0, 0, 3, 4, 0, 0};  // rows padded to 4 bytes
  // Zoom 2 turns the 2 x 2 source into 4 x 4, covering columns 1 to 4 and rows 0 to 3. The surface
  // has 3 rows, so the second copy of the lower source row is cut off.
  stand_in::blit_8bit(s, 1, 0, bits, 2, 2, true, d.colours, 2);
  const uint8_t want[15] = {0, 1, 1, 2, 2,  //
                            0, 1, 1, 2, 2,  //
                            0, 3, 3, 4, 4};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(s.indices[static_cast<size_t>(i)], want[i]) << i;
  // Entirely outside: nothing, and nothing out of bounds.
  stand_in::blit_8bit(s, -10, -10, bits, 2, 2, true, d.colours, 1);
  // Column 5 and row 3 are the first ones past the 5 x 3 surface, the closest miss at that corner.
  stand_in::blit_8bit(s, 5, 3, bits, 2, 2, false, d.colours, 1);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(s.indices[static_cast<size_t>(i)], want[i]) << i;
}

TEST(DesktopPicture, TheMainWindowsClientAreaThroughThePalette) {
  stand_in_testing::reset();
  HDC dc = client_dc(4, 2);
  stand_in::ClientSurface* s = stand_in::client_surface_of(dc);
  ASSERT_NE(s, nullptr);
  // Entries picked for their known static colours: 249 is red, 252 blue, 255 white, and 8 is (192,
  // 220, 192), or 0xC0DCC0.
  s->indices = {249, 250, 251, 252, 0, 255, 7, 8};
  stand_in::Picture p = stand_in::desktop_picture();
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(p.height, 2);
  // raw keeps the indices as drawn, while rgb holds the colours looked up in the system palette.
  EXPECT_EQ(p.raw, (std::vector<uint8_t>{249, 250, 251, 252, 0, 255, 7, 8}));
  EXPECT_EQ(p.rgb[0], 0xFF0000u);
  EXPECT_EQ(p.rgb[3], 0x0000FFu);
  EXPECT_EQ(p.rgb[5], 0xFFFFFFu);
  EXPECT_EQ(p.rgb[7], 0xC0DCC0u);
  // A palette change recolours what is shown.
  stand_in::desktop().system_palette[7] = {1, 2, 3};
  EXPECT_EQ(stand_in::desktop_picture().rgb[6], 0x010203u);

  std::vector<uint8_t> page(6, 9);
  page[5] = 255;
  // In exclusive mode the picture comes from exclusive_page, not from the window. The page must
  // hold mode_width * mode_height bytes, here 3 * 2 = 6.
  stand_in::desktop().exclusive = true;
  stand_in::desktop().mode_width = 3;
  stand_in::desktop().mode_height = 2;
  stand_in::desktop().exclusive_page = page.data();
  p = stand_in::desktop_picture();
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.raw, page);
  EXPECT_EQ(p.rgb[5], 0xFFFFFFu);
  // page is a local vector, so the desktop must let go of its pointer before the test returns.
  stand_in::desktop().exclusive_page = nullptr;
}

}  // namespace
