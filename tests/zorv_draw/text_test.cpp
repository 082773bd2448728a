// The font, glyphs and strings, the console with its wrap and deferred scroll, and the
// overlapping copy the scroll uses.
#include "tests/zorv_draw/screen_fixture.h"
#include "zorv/font.h"

namespace {

using TextTest = ScreenTest;

// A few rows copied by hand from the font's table, so that a slip in the table shows.
TEST(FontTableTest, RowsMatchTheTable) {
  struct Row {
    int code;
    int row;
    unsigned mask;
    unsigned pattern;
  };
  // In {33, 4, 0xC7, 0x18} the mask C7 = 11000111 opens columns 2 to 4 and the pattern 18 =
  // 00011000 puts the pen in 3 and 4, so column 2 turns 0.
  const Row rows[] = {
      {32, 0, 0xFF, 0x00}, {33, 4, 0xC7, 0x18}, {35, 2, 0x00, 0x7E}, {37, 6, 0xD8, 0x02},
      {38, 7, 0xC6, 0x00}, {48, 5, 0x80, 0x32}, {53, 5, 0x18, 0x63}, {64, 7, 0x81, 0x3C},
      {65, 0, 0xC3, 0x1C}, {65, 7, 0x9C, 0x00}, {71, 3, 0x00, 0x6F}, {81, 7, 0xC2, 0x00},
      {81, 6, 0x80, 0x3D}, {89, 0, 0x11, 0x66}, {92, 6, 0xFD, 0x00}, {94, 3, 0x08, 0x63},
      {95, 6, 0x00, 0x7F}, {95, 7, 0x80, 0x00},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(font_glyphs[r.code - 32].mask[r.row], r.mask);
    EXPECT_EQ(font_glyphs[r.code - 32].pattern[r.row], r.pattern);
  }
}

// The samples sit at the edges: 96 and 127 share the glyph of the code 32 lower, while 31 and 128,
// just outside the range, give null.
TEST(FontTableTest, CharacterMapping) {
  EXPECT_EQ(glyph_for(97), &font_glyphs[65 - 32]);
  EXPECT_EQ(glyph_for(96), &font_glyphs[64 - 32]);
  EXPECT_EQ(glyph_for(127), &font_glyphs[95 - 32]);
  EXPECT_EQ(glyph_for(32), &font_glyphs[0]);
  EXPECT_EQ(glyph_for(9), nullptr);
  EXPECT_EQ(glyph_for(31), nullptr);
  EXPECT_EQ(glyph_for(128), nullptr);
  EXPECT_EQ(glyph_for(200), nullptr);
}

// What a glyph of `code` at (x, y) with pen `pen` does to `picture`, from the table.
void apply_glyph(std::vector<int>& picture, int x, int y, int code, int pen) {
  const Glyph* glyph = glyph_for(code);
  if (!glyph) return;
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      int px = x + k, py = y + r;
      // Clipping goes pixel by pixel; without it px = 640 would land on column 0 of the next row,
      // and a negative py outside the vector.
      if (px < 0 || px >= 640 || py < 0 || py >= 400) continue;
      // Bit 7 is the leftmost column. A set mask bit keeps the old pixel whatever the pattern
      // says; a clear one stores the pen or, where the pattern bit is 0, colour 0.
      if (glyph->mask[r] & (0x80 >> k)) continue;
      picture[py * 640 + px] = (glyph->pattern[r] & (0x80 >> k)) ? pen : 0;
    }
  }
}

TEST_P(TextTest, GlyphStoresPenAndShadowAndKeepsTheRest) {
  fill_picture(3);
  set_pen_color(7);
  draw_glyph(0, 0, 'A');
  // Row 0 of 'A' by hand: mask C3 keeps columns 0, 1, 6, 7; pattern 1C sets 3 to 5.
  const int row0[8] = {3, 3, 0, 7, 7, 7, 3, 3};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pixel(k, 0), row0[k]) << k;
  // Row 7: mask 9C = 10011100, pattern 00: shadow at columns 1, 2, 6, 7.
  const int row7[8] = {3, 0, 0, 3, 3, 3, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pixel(k, 7), row7[k]) << k;
  EXPECT_EQ(pen_state.pen_color, 7);
}

TEST_P(TextTest, CharacterCodesDrawTheirGlyphs) {
  struct Case {
    int code;
    int looks_like;  // 0: draws nothing
  };
  for (Case c : {Case{65, 65}, Case{97, 65}, Case{127, 95}, Case{96, 64}, Case{123, 91},
                 Case{32, 0}, Case{9, 0}, Case{200, 0}, Case{31, 0}, Case{128, 0}}) {
    SCOPED_TRACE(c.code);
    fill_picture(3);
    set_pen_color(7);
    std::vector<int> expected = picture();
    // The expected picture is drawn from looks_like rather than c.code, because apply_glyph calls
    // glyph_for itself and would otherwise repeat a wrong mapping.
    if (c.looks_like) apply_glyph(expected, 100, 50, c.looks_like, 7);
    draw_glyph(100, 50, c.code);
    expect_same(picture(), expected);
  }
}

TEST_P(TextTest, GlyphPartlyOffTheScreenStoresOnlyItsPixelsOnIt) {
  fill_picture(3);
  set_pen_color(7);
  std::vector<int> expected = picture();
  // x = -4 leaves columns 4 to 7 on the screen and 636 columns 0 to 3; y = -5 leaves rows 5 to 7
  // and 396 rows 0 to 3. The four parts do not overlap, so one comparison covers them.
  for (int x : {-4, 636}) {
    for (int y : {-5, 396}) {
      apply_glyph(expected, x, y, 'W', 7);
      draw_glyph(x, y, 'W');
    }
  }
  expect_same(picture(), expected);
}

TEST_P(TextTest, StringWrapsToTheTopLeft) {
  fill_picture(3);
  set_pen_color(7);
  std::vector<int> expected = picture();
  apply_glyph(expected, 624, 392, 'X', 7);
  apply_glyph(expected, 632, 392, 'Y', 7);
  // Y ends at 632 + 8 = 640 and the next text row would start at 392 + 8 = 400, so Z goes back to
  // (0, 0).
  apply_glyph(expected, 0, 0, 'Z', 7);
  apply_glyph(expected, 16, 0, 'Q', 7);  // a control code still takes its 8 pixels
  draw_string(624, 392, "XYZ\tQ");
  expect_same(picture(), expected);
}

TEST_P(TextTest, ConsoleWrapsALongLine) {
  clear_work_screen();
  set_pen_color(7);
  std::string line(80, 'O');
  line += 'H';
  std::vector<int> expected = picture();
  for (int i = 0; i < 80; ++i) apply_glyph(expected, 8 * i, 0, 'O', 7);
  apply_glyph(expected, 0, 8, 'H', 7);
  testing::internal::CaptureStderr();
  console_write(line.c_str());
  testing::internal::GetCapturedStderr();
  expect_same(picture(), expected);
  EXPECT_EQ(text_state.console_x, 0);
  EXPECT_EQ(text_state.console_y, 16);
}

TEST_P(TextTest, ConsoleControlCodes) {
  for (int i = 0; i < 3; ++i) console_put('A');
  EXPECT_EQ(text_state.console_x, 24);
  // Code 10 only returns to column 0; code 13 also moves down 8 pixels.
  console_put(10);
  EXPECT_EQ(text_state.console_x, 0);
  EXPECT_EQ(text_state.console_y, 0);
  console_put('A');
  console_put(13);
  EXPECT_EQ(text_state.console_x, 0);
  EXPECT_EQ(text_state.console_y, 8);
}

TEST_P(TextTest, ConsoleScrollsOnlyWhenTheNextCharacterComes) {
  fill_picture(3);
  set_pen_color(7);
  testing::internal::CaptureStderr();
  auto letter = [](int line) { return static_cast<char>('A' + line % 26); };
  std::vector<int> expected = picture();
  // Fifty rows of 8 pixels fill the 400 lines; the last letter is at y = 392 and its line end
  // leaves the cursor at 400, just below the screen.
  for (int i = 0; i < 50; ++i) {
    char text[2] = {letter(i), 0};
    apply_glyph(expected, 0, 8 * i, text[0], 7);
    console_write(text);
  }
  EXPECT_EQ(text_state.console_x, 0);
  EXPECT_EQ(text_state.console_y, 400);
  expect_same(picture(), expected);  // nothing has moved yet

  console_write("5");
  testing::internal::GetCapturedStderr();
  // Everything moved up by one text row; the bottom row cleared, then the new line on it.
  std::vector<int> moved(640 * 400);
  // The vector starts out zeroed, so rows 392 to 399, which the loop skips, already stand for the
  // cleared text row.
  for (int y = 0; y < 392; ++y) {
    for (int x = 0; x < 640; ++x) moved[y * 640 + x] = expected[(y + 8) * 640 + x];
  }
  apply_glyph(moved, 0, 392, '5', 7);
  expect_same(picture(), moved);
  EXPECT_EQ(text_state.console_y, 400);
  EXPECT_EQ(pen_state.pen_color, 7);  // the clearing fill gave the pen back
}

TEST_P(TextTest, ConsoleWriteEchoesEachLineToStandardError) {
  testing::internal::CaptureStderr();
  console_write("Cannot open the wall image");
  console_write("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open the wall image\n\n");
}

// The lines kept for a report after the window is gone: the latest ones whole, oldest dropped,
// a line longer than the record cut to what fits.
TEST_P(TextTest, ConsoleKeepsTheLatestLinesWhole) {
  testing::internal::CaptureStderr();
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::string line = "line " + std::to_string(i);
    console_write(line.c_str());
    expected += line + "\n";
  }
  testing::internal::GetCapturedStderr();
  const std::string kept(text_state.lines, text_state.lines_length);
  ASSERT_LE(kept.size(), sizeof text_state.lines);
  EXPECT_GT(kept.size(), sizeof text_state.lines - 10);  // "line 199\n" is the longest
  EXPECT_EQ(kept, expected.substr(expected.size() - kept.size()));
  EXPECT_EQ(kept.rfind("line ", 0), 0u);  // begins with a whole line

  testing::internal::CaptureStderr();
  const std::string long_line(3000, 'x');
  console_write(long_line.c_str());
  console_write("reason");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(text_state.lines, text_state.lines_length), "reason\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextTest, ::testing::ValuesIn(all_layouts()), layout_name);

TEST(OverlapCopyTest, MatchesACopyThroughATemporaryBuffer) {
  std::vector<unsigned char> original(256000);
  for (size_t i = 0; i < original.size(); ++i)
    original[i] = static_cast<unsigned char>(i * 7 + i / 640);
  for (bool upwards : {true, false}) {
    SCOPED_TRACE(upwards);
    std::vector<unsigned char> a = original, b = original;
    unsigned char* source = upwards ? a.data() + 5120 : a.data();
    unsigned char* destination = upwards ? a.data() : a.data() + 5120;
    overlap_copy(source, destination, 250880);
    std::vector<unsigned char> temporary(b.begin() + (upwards ? 5120 : 0),
                                         b.begin() + (upwards ? 5120 : 0) + 250880);
    std::copy(temporary.begin(), temporary.end(), b.begin() + (upwards ? 0 : 5120));
    EXPECT_EQ(a, b);
  }
  std::vector<unsigned char> a = original;
  overlap_copy(a.data() + 1, a.data(), 0);
  EXPECT_EQ(a, original);
}

}  // namespace
