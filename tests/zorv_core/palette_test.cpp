// The palette store: the default colours' conversion, and that every load uploads.
#include <gtest/gtest.h>

#include "tests/zorv_core/memory_fixture.h"
#include "zorv/testing.h"

namespace {

// The buffers run without a window, since these tests read only the store, the default table and
// the record of uploads.
class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_fresh();
    memory_backend_start(memory_layout_windowed());
  }
  void TearDown() override { memory_backend_stop(); }
};

bool same(const PaletteEntry& a, const PaletteEntry& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Each default colour holds three 4-bit levels, red highest, and each level is shifted left by 12.
// Level 8 becomes 32768, 12 becomes 49152 and 15 becomes 61440, so full white stays below 65535.
TEST_F(PaletteTest, DefaultColoursBecomeLevelsShiftedByTwelve) {
  const PaletteEntry expected[16] = {
      {0, 0, 0},
      {0, 0, 32768},
      {0, 32768, 0},
      {0, 32768, 32768},
      {32768, 0, 0},
      {32768, 0, 32768},
      {32768, 32768, 0},
      {49152, 49152, 49152},
      {32768, 32768, 32768},
      {0, 0, 61440},
      {0, 61440, 0},
      {0, 61440, 61440},
      {61440, 0, 0},
      {61440, 0, 61440},
      {61440, 61440, 0},
      {61440, 61440, 61440},
  };
  // A marker just past the sixteen entries, which would be overwritten if the load ran one too
  // far.
  palette_state.palette_store[16] = {7, 8, 9};
  load_default_colors(palette_state.default_colors);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(same(palette_state.palette_store[i], expected[i])) << i;
  EXPECT_TRUE(same(palette_state.palette_store[16], {7, 8, 9}));  // beyond the 16: kept
  int first = -1;
  int count = -1;
  memory_last_upload(&first, &count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 16);
}

// 0x0FFF and 0x8FFF differ only in the top digit and give the same entry. 0xF123 gives levels 1, 2
// and 3, that is 4096, 8192 and 12288, while the default table keeps the full value.
TEST_F(PaletteTest, TopFourBitsOfADefaultColourPlayNoPart) {
  int table[16] = {};
  table[3] = 0x0FFF;
  table[4] = 0x8FFF;
  table[5] = 0xF123;
  load_default_colors(table);
  EXPECT_TRUE(same(palette_state.palette_store[3], palette_state.palette_store[4]));
  EXPECT_TRUE(same(palette_state.palette_store[3], {61440, 61440, 61440}));
  EXPECT_TRUE(same(palette_state.palette_store[5], {4096, 8192, 12288}));
  EXPECT_EQ(palette_state.default_colors[5], 0xF123);  // the table is taken over whole
}

// Every entry holds its own values and the source holds 9999, so a single stray copy would show.
// The upload is still counted and reports the range as given, first 5 and count 0.
TEST_F(PaletteTest, EmptyRangeStoresNothingButStillUploads) {
  for (int i = 0; i < 256; ++i) palette_state.palette_store[i] = {i, i + 1, i + 2};
  PaletteEntry p[1] = {{9999, 9999, 9999}};
  int uploads = memory_upload_count();
  load_palette_range(5, 0, p);
  for (int i = 0; i < 256; ++i)
    ASSERT_TRUE(same(palette_state.palette_store[i], {i, i + 1, i + 2})) << i;
  EXPECT_EQ(memory_upload_count(), uploads + 1);
  int first = -1;
  int count = -1;
  memory_last_upload(&first, &count);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(count, 0);
}

TEST_F(PaletteTest, RangeIsCopiedInPlace) {
  PaletteEntry p[256];
  // Multiplying by 257 repeats a byte in both halves, so 255 becomes 65535. The three channels
  // follow different patterns, which would expose swapped channels or shifted entries.
  for (int i = 0; i < 256; ++i) p[i] = {i * 257, 255 * 257 - i * 257, (i ^ 0x5A) * 257};
  load_palette_range(0, 256, p);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(same(palette_state.palette_store[i], p[i])) << i;
  PaletteEntry two[2] = {{1, 2, 3}, {4, 5, 6}};
  // Fills exactly the last two entries; 253 is checked because it lies just before the range.
  load_palette_range(254, 2, two);
  EXPECT_TRUE(same(palette_state.palette_store[253], p[253]));
  EXPECT_TRUE(same(palette_state.palette_store[254], two[0]));
  EXPECT_TRUE(same(palette_state.palette_store[255], two[1]));
}

// From 254 only two of the four entries fit. From -2 the first two source entries fall before the
// store and are skipped, so p[2] lands in entry 0 and not p[0]. The upload reports the cut range,
// 0 and 2, not the one asked for.
TEST_F(PaletteTest, RangePastTheStoreIsCutToIt) {
  PaletteEntry p[4] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
  load_palette_range(254, 4, p);
  EXPECT_TRUE(same(palette_state.palette_store[254], {1, 1, 1}));
  EXPECT_TRUE(same(palette_state.palette_store[255], {2, 2, 2}));
  load_palette_range(-2, 4, p);
  EXPECT_TRUE(same(palette_state.palette_store[0], {3, 3, 3}));
  EXPECT_TRUE(same(palette_state.palette_store[1], {4, 4, 4}));
  int first = -1;
  int count = -1;
  memory_last_upload(&first, &count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 2);
}

// The default table and the store are both put back: the table to its own starting values, such as
// 0x1008 for entry 1, and the store to zeros.
TEST_F(PaletteTest, ResetRestoresTheStartingTables) {
  palette_state.default_colors[15] = 0x0123;
  palette_state.palette_store[77] = {1, 2, 3};
  reset_palette_state();
  EXPECT_EQ(palette_state.default_colors[15], 0x8FFF);
  EXPECT_EQ(palette_state.default_colors[1], 0x1008);
  EXPECT_TRUE(same(palette_state.palette_store[77], {0, 0, 0}));
}

}  // namespace
