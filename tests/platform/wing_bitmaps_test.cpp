// The stand-in's WinG: the recommended format, bitmaps in either row order, colour tables of
// the selected bitmap, blits turning bytes into what each desktop holds, and the rules for
// deleting what is still selected.
#include <gtest/gtest.h>

#include "platform/wing.h"
#include "tests/platform/test_window.h"

namespace {

using namespace wing_test;

struct Format {
  BITMAPINFOHEADER header;
  RGBQUAD table[256];
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Format recommended(int width, int height_sign_times_rows) {
  Format f{};
  EXPECT_TRUE(WinGRecommendDIBFormat(f.info()));
  f.header.biWidth = width;
  f.header.biHeight = height_sign_times_rows;
  return f;
}

// The byte the test pictures hold at (x, y) of the image (row 0 at the top).
unsigned char pattern(int x, int y) { return static_cast<unsigned char>((x * 7 + y * 3) & 255); }

TEST(WinG, RecommendedFormatFollowsTheOrientationSetting) {
  for (int orientation : {-1, 1}) {
    stand_in::DesktopSettings s;
    s.dib_orientation = orientation;
    stand_in_testing::reset(s);
    Format f{};
    ASSERT_TRUE(WinGRecommendDIBFormat(f.info()));
    EXPECT_EQ(f.header.biHeight, orientation);
    EXPECT_EQ(f.header.biWidth, 640);
    EXPECT_EQ(f.header.biBitCount, 8);
    EXPECT_EQ(f.header.biPlanes, 1);
  }
  stand_in_testing::fail_call("WinGRecommendDIBFormat", 0);
  Format f{};
  EXPECT_FALSE(WinGRecommendDIBFormat(f.info()));
}

TEST(WinG, BothRowOrdersShowTheSamePicture) {
  for (int orientation : {-1, 1}) {
    HWND window = reset_with_window();
    Format f = recommended(640, orientation * 400);
    for (int i = 0; i < 256; ++i) {
      stand_in::Rgb c = system_entry(i);
      f.table[i] = RGBQUAD{c.b, c.g, c.r, 0};  // the identity case
    }
    HDC wing_dc = WinGCreateDC();
    void* bits = nullptr;
    HBITMAP bitmap = WinGCreateBitmap(wing_dc, f.info(), &bits);
    ASSERT_NE(bits, nullptr);
    auto* p = static_cast<unsigned char*>(bits);
    for (int y = 0; y < 400; ++y) {
      int memory_row = orientation < 0 ? y : 399 - y;
      for (int x = 0; x < 640; ++x) p[memory_row * 640 + x] = pattern(x, y);
    }
    SelectObject(wing_dc, bitmap);
    HDC dc = GetDC(window);
    ASSERT_TRUE(WinGBitBlt(dc, 0, 0, 640, 400, wing_dc, 0, 0));
    stand_in::Picture pic = stand_in::desktop_picture();
    ASSERT_EQ(pic.raw.size(), 640u * 400u);
    int wrong = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) wrong += pic.raw[y * 640 + x] != pattern(x, y);
    EXPECT_EQ(wrong, 0) << "orientation " << orientation;
  }
}

TEST(WinG, BlitTurnsEachByteIntoWhatTheDesktopHolds) {
  struct Case {
    int depth;
    RGBQUAD colour;            // colour-table entry 5
    std::vector<uint8_t> raw;  // the displayed bytes of a pixel of index 5
  };
  const Case cases[] = {
      {8, {0, 255, 0, 0}, {250}},            // exact match: static green
      {8, {0, 250, 5, 0}, {250}},            // nearest
      {16, {0, 128, 255, 0}, {0x00, 0xFC}},  // 5-6-5: 31 << 11 | 32 << 5
      {4, {250, 5, 5, 0}, {12}},             // nearest of the 16: blue
      {32, {3, 2, 1, 0}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    stand_in::DesktopSettings s;
    s.depth = c.depth;
    HWND window = reset_with_window(s);
    Format f = recommended(4, -1);
    f.table[5] = c.colour;
    HDC wing_dc = WinGCreateDC();
    void* bits = nullptr;
    HBITMAP bitmap = WinGCreateBitmap(wing_dc, f.info(), &bits);
    ASSERT_NE(bits, nullptr);
    static_cast<unsigned char*>(bits)[0] = 5;
    SelectObject(wing_dc, bitmap);
    ASSERT_TRUE(WinGBitBlt(GetDC(window), 0, 0, 4, 1, wing_dc, 0, 0));
    stand_in::Picture pic = stand_in::desktop_picture();
    std::vector<uint8_t> first(pic.raw.begin(), pic.raw.begin() + static_cast<long>(c.raw.size()));
    EXPECT_EQ(first, c.raw) << "depth " << c.depth;
  }
}

TEST(WinG, ColourTableOfTheSelectedBitmapOnly) {
  HWND window = reset_with_window();
  Format f = recommended(4, -1);
  HDC wing_dc = WinGCreateDC();
  void* a_bits = nullptr;
  void* b_bits = nullptr;
  HBITMAP a = WinGCreateBitmap(wing_dc, f.info(), &a_bits);
  HBITMAP b = WinGCreateBitmap(wing_dc, f.info(), &b_bits);
  ASSERT_TRUE(a_bits && b_bits && a_bits != b_bits);
  static_cast<unsigned char*>(a_bits)[0] = 1;
  static_cast<unsigned char*>(b_bits)[0] = 1;
  RGBQUAD red[10];
  for (RGBQUAD& q : red) q = RGBQUAD{0, 0, 255, 0};
  HGDIOBJ stock = SelectObject(wing_dc, a);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(WinGSetDIBColorTable(wing_dc, 1, 1, red), 1u);
  EXPECT_EQ(WinGSetDIBColorTable(wing_dc, 250, 10, red), 6u);
  HDC dc = GetDC(window);
  WinGBitBlt(dc, 0, 0, 4, 1, wing_dc, 0, 0);
  EXPECT_EQ(stand_in::desktop_picture().raw[0], 249);  // static red
  EXPECT_EQ(SelectObject(wing_dc, b), a);
  WinGBitBlt(dc, 0, 0, 4, 1, wing_dc, 0, 0);
  EXPECT_EQ(stand_in::desktop_picture().raw[0], 0);  // b's entry 1 is still black

  // A selected bitmap is not deleted; the stock one comes back and the bitmap can go.
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(SelectObject(wing_dc, stock), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_FALSE(WinGBitBlt(dc, 0, 0, 4, 1, wing_dc, 0, 0));  // only the stock bitmap is in
  EXPECT_TRUE(DeleteDC(wing_dc));
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_FALSE(DeleteDC(wing_dc));
  EXPECT_FALSE(DeleteDC(dc));  // a window's context is released, not deleted
}

TEST(WinG, StretchDoublesEachPixelAndCutsRectangles) {
  HWND window = reset_with_window();
  Format f = recommended(3, 2);  // bottom-up, rows padded to 4 bytes
  for (int i = 0; i < 256; ++i) {
    stand_in::Rgb c = system_entry(i);
    f.table[i] = RGBQUAD{c.b, c.g, c.r, 0};
  }
  HDC wing_dc = WinGCreateDC();
  void* bits = nullptr;
  HBITMAP bitmap = WinGCreateBitmap(wing_dc, f.info(), &bits);
  ASSERT_NE(bits, nullptr);
  auto* p = static_cast<unsigned char*>(bits);
  const unsigned char top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
  std::memcpy(p, bottom, 3);  // memory row 0 is the bottom row
  std::memcpy(p + 4, top, 3);
  SelectObject(wing_dc, bitmap);
  HDC dc = GetDC(window);
  ASSERT_TRUE(WinGStretchBlt(dc, 0, 0, 6, 4, wing_dc, 0, 0, 3, 2));
  stand_in::Picture pic = stand_in::desktop_picture();
  const unsigned char expected[4][6] = {
      {1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6}, {4, 4, 5, 5, 6, 6}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pic.raw[y * 640 + x], expected[y][x]) << x << "," << y;

  // A part of the bitmap: its lower right pixel at (100, 100).
  ASSERT_TRUE(WinGBitBlt(dc, 100, 100, 1, 1, wing_dc, 2, 1));
  EXPECT_EQ(stand_in::desktop_picture().raw[100 * 640 + 100], 6);
}

TEST(WinG, FailedCreationsHandOutNothing) {
  reset_with_window();
  Format f = recommended(640, -400);
  stand_in_testing::fail_call("WinGCreateDC", 0);
  EXPECT_EQ(WinGCreateDC(), nullptr);
  HDC wing_dc = WinGCreateDC();
  ASSERT_NE(wing_dc, nullptr);
  void* bits = &f;
  stand_in_testing::fail_call("WinGCreateBitmap", 0);
  EXPECT_EQ(WinGCreateBitmap(wing_dc, f.info(), &bits), nullptr);
  EXPECT_EQ(bits, nullptr);
  f.header.biBitCount = 16;
  EXPECT_EQ(WinGCreateBitmap(wing_dc, f.info(), &bits), nullptr);
  EXPECT_EQ(stand_in_testing::call_count("WinGCreateBitmap"), 2);
}

}  // namespace
