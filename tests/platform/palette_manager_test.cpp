// The stand-in's palette manager: where a foreground realization puts each logical entry, what
// it returns and whom it tells; palette animation recolouring what is already on the display;
// the system palette's static use.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wing.h"
#include "tests/platform/test_window.h"

namespace {

using stand_in::Rgb;
using namespace wing_test;

const Rgb black{0, 0, 0};

TEST(RealizePalette, MapsEntriesInOrderByTheirFlags) {
  HWND window = reset_with_window();
  HPALETTE palette = make_palette({
      {200, 0, 0, PC_RESERVED},    // next free: 10
      {128, 0, 0, 0},              // the static colour of entry 1
      {128, 0, 0, PC_NOCOLLAPSE},  // never collapses: next free, 11
      {1, 2, 3, 0},                // no such colour yet: next free, 12
      {1, 2, 3, 0},                // collapses onto 12
      {200, 0, 0, 0},              // 10 is reserved for animation: next free, 13
      {0, 0, 0, PC_RESERVED},      // 14, black already: no change
      {9, 9, 9, PC_RESERVED},      // 15
  });
  ASSERT_NE(palette, nullptr);
  HDC dc = GetDC(window);
  SelectPalette(dc, palette, FALSE);
  EXPECT_EQ(RealizePalette(dc), 5u);

  const struct {
    int index;
    Rgb colour;
  } expected[] = {{1, {128, 0, 0}},  {10, {200, 0, 0}},     {11, {128, 0, 0}}, {12, {1, 2, 3}},
                  {13, {200, 0, 0}}, {14, black},           {15, {9, 9, 9}},   {16, black},
                  {245, black},      {246, {255, 251, 240}}};
  for (const auto& e : expected) EXPECT_EQ(system_entry(e.index), e.colour) << e.index;

  // Told to every top-level window, with the realizing window.
  auto log = stand_in_testing::message_log();
  int told = 0;
  for (const auto& m : log)
    if (m.message == WM_PALETTECHANGED) {
      EXPECT_EQ(m.wparam, reinterpret_cast<WPARAM>(window));
      ++told;
    }
  EXPECT_EQ(told, 1);

  // The same palette again lands on the same entries: nothing changes, nobody is told.
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(count_messages(WM_PALETTECHANGED), 1);
  ReleaseDC(window, dc);
}

TEST(RealizePalette, WithoutStaticColoursEveryEntryButBlackAndWhiteIsFree) {
  reset_with_window();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_STATIC));
  HPALETTE palette = make_palette({{0, 0, 0, 0}, {128, 0, 0, 0}, {5, 6, 7, PC_RESERVED}});
  SelectPalette(screen, palette, FALSE);
  // Black is static; (128, 0, 0) still sits in the former static entry 1, which is free now,
  // so it does not count as a match and is taken afresh: 1 again, then 2.
  EXPECT_EQ(RealizePalette(screen), 1u);
  EXPECT_EQ(system_entry(0), black);
  EXPECT_EQ(system_entry(1), (Rgb{128, 0, 0}));
  EXPECT_EQ(system_entry(2), (Rgb{5, 6, 7}));
  EXPECT_EQ(system_entry(255), (Rgb{255, 255, 255}));
}

TEST(RealizePalette, WhenNothingIsFreeTakesTheNearestAndOwnsNothing) {
  reset_with_window();
  std::vector<PALETTEENTRY> entries;
  for (int i = 0; i < 236; ++i) entries.push_back({static_cast<BYTE>(i), 7, 7, PC_NOCOLLAPSE});
  entries.push_back({0, 0, 250, PC_RESERVED});  // nearest: static 252 (0, 0, 255)
  HPALETTE palette = make_palette(entries);
  HDC screen = GetDC(nullptr);
  SelectPalette(screen, palette, FALSE);
  EXPECT_EQ(RealizePalette(screen), 236u);
  EXPECT_EQ(system_entry(10), (Rgb{0, 7, 7}));
  EXPECT_EQ(system_entry(245), (Rgb{235, 7, 7}));
  // Animating the entry that found no room must not recolour the static entry it shares.
  PALETTEENTRY animated{255, 255, 0, PC_RESERVED};
  EXPECT_TRUE(AnimatePalette(palette, 236, 1, &animated));
  EXPECT_EQ(system_entry(252), (Rgb{0, 0, 255}));
  PALETTEENTRY logical{};
  EXPECT_EQ(GetPaletteEntries(palette, 236, 1, &logical), 1u);
  EXPECT_EQ(logical.peRed, 255);
}

TEST(RealizePalette, WithoutAPaletteDeviceChangesNothing) {
  for (auto [depth, hardware] : {std::pair{16, true}, {8, false}, {4, true}, {32, true}}) {
    stand_in::DesktopSettings s;
    s.depth = depth;
    s.hardware_palette = hardware;
    HWND window = reset_with_window(s);
    Rgb before[256];
    for (int i = 0; i < 256; ++i) before[i] = system_entry(i);
    HPALETTE palette = make_palette({{1, 2, 3, PC_RESERVED}, {4, 5, 6, PC_NOCOLLAPSE}});
    HDC dc = GetDC(window);
    SelectPalette(dc, palette, FALSE);
    EXPECT_EQ(RealizePalette(dc), 0u) << depth;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(system_entry(i), before[i]) << depth << " " << i;
    EXPECT_EQ(count_messages(WM_PALETTECHANGED), 0);
  }
}

// A bitmap showing indices 10, 11 and 12 in its first three pixels through the given colours.
void show_three_pixels(HWND window, const PALETTEENTRY* colours) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
  } format{};
  ASSERT_TRUE(WinGRecommendDIBFormat(reinterpret_cast<BITMAPINFO*>(&format)));
  format.header.biWidth = 4;
  format.header.biHeight = -1;
  for (int i = 0; i < 3; ++i)
    format.table[10 + i] = RGBQUAD{colours[i].peBlue, colours[i].peGreen, colours[i].peRed, 0};
  HDC wing_dc = WinGCreateDC();
  void* bits = nullptr;
  HBITMAP bitmap = WinGCreateBitmap(wing_dc, reinterpret_cast<BITMAPINFO*>(&format), &bits);
  ASSERT_NE(bits, nullptr);
  unsigned char pixels[4] = {10, 11, 12, 0};
  std::memcpy(bits, pixels, 4);
  SelectObject(wing_dc, bitmap);
  HDC dc = GetDC(window);
  ASSERT_TRUE(WinGBitBlt(dc, 0, 0, 4, 1, wing_dc, 0, 0));
  ReleaseDC(window, dc);
}

TEST(AnimatePalette, RecoloursTheReservedEntriesOnTheDisplayAtOnce) {
  HWND window = reset_with_window();
  PALETTEENTRY entries[3] = {{10, 20, 30, PC_RESERVED}, {40, 50, 60, 0}, {70, 80, 90, PC_RESERVED}};
  HPALETTE palette = make_palette({entries[0], entries[1], entries[2]});
  HDC dc = GetDC(window);
  SelectPalette(dc, palette, FALSE);
  EXPECT_EQ(RealizePalette(dc), 3u);
  ReleaseDC(window, dc);
  show_three_pixels(window, entries);
  stand_in::Picture before = stand_in::desktop_picture();
  ASSERT_EQ(before.raw.size(), 640u * 400u);
  EXPECT_EQ(before.raw[0], 10);
  EXPECT_EQ(before.raw[1], 11);
  EXPECT_EQ(before.raw[2], 12);
  EXPECT_EQ(before.rgb[0], 0x0A141Eu);

  PALETTEENTRY next[3] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
  EXPECT_TRUE(AnimatePalette(palette, 0, 3, next));
  // No blit since: the same indices show the new colours; the entry without PC_RESERVED stays.
  stand_in::Picture after = stand_in::desktop_picture();
  EXPECT_EQ(after.raw[0], 10);
  EXPECT_EQ(after.rgb[0], 0xFF0000u);
  EXPECT_EQ(after.rgb[1], 0x28323Cu);
  EXPECT_EQ(after.rgb[2], 0x0000FFu);
  PALETTEENTRY logical[3];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 3, logical), 3u);
  EXPECT_EQ(logical[0].peRed, 255);
  EXPECT_EQ(logical[0].peFlags, PC_RESERVED);
  EXPECT_EQ(logical[1].peRed, 40);
  EXPECT_EQ(logical[2].peBlue, 255);
}

TEST(AnimatePalette, OnlyTheLogicalEntriesWhenNotRealizedOrWithoutPaletteDevice) {
  for (int depth : {8, 16}) {
    stand_in::DesktopSettings s;
    s.depth = depth;
    reset_with_window(s);
    HPALETTE palette = make_palette({{1, 1, 1, PC_RESERVED}, {2, 2, 2, PC_RESERVED}});
    Rgb before[256];
    for (int i = 0; i < 256; ++i) before[i] = system_entry(i);
    PALETTEENTRY next{99, 98, 97, 0};
    EXPECT_TRUE(AnimatePalette(palette, 1, 1, &next));
    PALETTEENTRY logical{};
    GetPaletteEntries(palette, 1, 1, &logical);
    EXPECT_EQ(logical.peRed, 99) << depth;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(system_entry(i), before[i]) << depth << " " << i;
  }
}

TEST(SystemPaletteUse, SwitchingRewritesOnlyTheStaticEntries) {
  reset_with_window();
  HDC screen = GetDC(nullptr);
  HPALETTE palette = make_palette({{33, 44, 55, PC_RESERVED}});
  SelectPalette(screen, palette, FALSE);
  RealizePalette(screen);  // entry 10
  ASSERT_EQ(system_entry(10), (Rgb{33, 44, 55}));

  EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_STATIC));
  EXPECT_EQ(GetSystemPaletteUse(screen), static_cast<UINT>(SYSPAL_NOSTATIC));
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 2);
  EXPECT_EQ(system_entry(5), (Rgb{128, 0, 128}));  // kept until something is realized there
  EXPECT_EQ(system_entry(10), (Rgb{33, 44, 55}));

  // A palette realized now may take the former static entries.
  HPALETTE wide = make_palette({{0, 0, 0, 0}, {7, 7, 7, PC_RESERVED}});
  SelectPalette(screen, wide, FALSE);
  RealizePalette(screen);
  EXPECT_EQ(system_entry(1), (Rgb{7, 7, 7}));

  EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_STATIC), static_cast<UINT>(SYSPAL_NOSTATIC));
  EXPECT_EQ(system_entry(1), (Rgb{128, 0, 0}));
  EXPECT_EQ(system_entry(254), (Rgb{0, 255, 255}));
  EXPECT_EQ(system_entry(10), (Rgb{33, 44, 55}));
  // Entry 1 is static again: animating the palette that took it must not touch it.
  PALETTEENTRY next{200, 200, 200, 0};
  AnimatePalette(wide, 1, 1, &next);
  EXPECT_EQ(system_entry(1), (Rgb{128, 0, 0}));
}

TEST(SystemPaletteUse, RefusedWithoutAPaletteDevice) {
  stand_in::DesktopSettings s;
  s.depth = 16;
  reset_with_window(s);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_ERROR));
  EXPECT_EQ(GetSystemPaletteUse(screen), static_cast<UINT>(SYSPAL_STATIC));
}

TEST(GetSystemPaletteEntries, SixteenAtFourBitsNoneWithoutPalette) {
  stand_in::DesktopSettings s;
  s.depth = 4;
  reset_with_window(s);
  HDC screen = GetDC(nullptr);
  PALETTEENTRY e[256] = {};
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, e), 16u);
  EXPECT_EQ(e[8].peRed, 128);
  EXPECT_EQ(e[8].peGreen, 128);
  EXPECT_EQ(e[9].peRed, 255);
  EXPECT_EQ(e[9].peGreen, 0);
  EXPECT_EQ(e[15].peBlue, 255);
  EXPECT_EQ(GetSystemPaletteEntries(screen, 14, 10, e), 2u);

  s.depth = 16;
  reset_with_window(s);
  EXPECT_EQ(GetSystemPaletteEntries(GetDC(nullptr), 0, 256, e), 0u);
}

TEST(GdiObjects, DeletedPaletteNamesNothingAndDefaultComesBack) {
  HWND window = reset_with_window();
  HPALETTE palette = make_palette({{1, 2, 3, PC_RESERVED}});
  HDC dc = GetDC(window);
  HPALETTE original = SelectPalette(dc, palette, FALSE);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(SelectObject(dc, palette), nullptr);  // palettes go through SelectPalette
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_FALSE(DeleteObject(palette));
  EXPECT_EQ(SelectPalette(dc, palette, FALSE), nullptr);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_BRUSH)), nullptr);
}

}  // namespace
