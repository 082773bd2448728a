// The raw wall-image reader and the palette step.
#include <gtest/gtest.h>

#include <cstring>

#include "image/wall_image.h"
#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"
#include "zorv/zorv.h"

namespace {

using gif_writer::Bytes;

// Writes raw files, loads them into the global WallImage and compares a copy of what arrived. The
// tests go through load(), which releases the pixel block itself, except where there must be no
// file or only the palette step is run.
class RawReader : public image_testing::ImageTest {
 protected:
  // Loads the bytes as a raw file; pixels copied out and released.
  struct Loaded {
    bool ok;
    int width;
    int height;
    Bytes palette;
    Bytes pixels;
  };
  Loaded load(const Bytes& bytes) {
    const std::string path = temp.file("image.mur");
    // Not an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(gif_writer::write_file(path, bytes));
    // This also makes the pixels pointer non-null garbage, so the reader has to overwrite it on
    // failure too, and must not free it.
    std::memset(&WallImage, 0x5A, sizeof WallImage);  // nothing may leak from before
    load_raw_wall_image(path.c_str());
    Loaded l{WallImage.pixels != nullptr,
             WallImage.width,
             WallImage.height,
             Bytes(WallImage.palette, WallImage.palette + 768),
             {}};
    if (l.ok) {
      l.pixels.assign(WallImage.pixels, WallImage.pixels + static_cast<size_t>(l.width) * l.height);
      heap_release(&WallImage.pixels);
    }
    return l;
  }
};

// The pixel byte count is separate from the size in the header, so a file can hold more or fewer
// pixels than it declares.
Bytes raw_file(int width, int height, size_t pixel_bytes, uint8_t seed) {
  Bytes f = {static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 255),
             static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height & 255)};
  for (int i = 0; i < 768; ++i) f.push_back(static_cast<uint8_t>(i * 7 + seed));
  for (size_t i = 0; i < pixel_bytes; ++i) f.push_back(static_cast<uint8_t>(i * 13 + seed));
  return f;
}

TEST_F(RawReader, HeaderIsBigEndianAndPixelsFollowThePalette) {
  Bytes f = raw_file(0, 0, 32768 + 5, 3);  // five bytes more than the image: ignored
  // Read the other way round, these bytes would give 1 x 32768, the same number of pixels, so only
  // the width and height checks tell the byte orders apart.
  f[0] = 1;
  f[1] = 0;
  f[2] = 0;
  f[3] = 128;
  const Loaded l = load(f);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.width, 256);
  EXPECT_EQ(l.height, 128);
  EXPECT_EQ(l.palette, Bytes(f.begin() + 4, f.begin() + 772));
  EXPECT_EQ(l.pixels, Bytes(f.begin() + 772, f.begin() + 772 + 32768));
}

TEST_F(RawReader, SixtyFourSquareIsA4868ByteFile) {
  Bytes f = {0, 64, 0, 64};
  // 4 header bytes, 768 of palette and 64 x 64 = 4096 pixels.
  f.resize(4868, 0);
  for (size_t i = 772; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i);
  const Loaded l = load(f);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.width, 64);
  EXPECT_EQ(l.height, 64);
  EXPECT_EQ(l.pixels, Bytes(f.begin() + 772, f.end()));
}

TEST_F(RawReader, ShortFileGivesZerosForWhatItLacks) {
  const Bytes whole = raw_file(10, 10, 100, 9);
  for (size_t cut : {size_t{4}, size_t{5}, size_t{400}, size_t{771}, size_t{772}, size_t{800},
                     whole.size() - 1}) {
    SCOPED_TRACE(cut);
    const Loaded l = load(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    ASSERT_TRUE(l.ok);
    Bytes expected(whole.begin() + 4, whole.end());
    // The expected bytes leave out the header, hence cut - 4. A cut of 800 zeroes from index 796,
    // which is pixel 28 on.
    std::fill(expected.begin() + static_cast<long>(cut - 4), expected.end(), 0);
    EXPECT_EQ(l.palette, Bytes(expected.begin(), expected.begin() + 768));
    EXPECT_EQ(l.pixels, Bytes(expected.begin() + 768, expected.end()));
  }
}

TEST_F(RawReader, ImagesWithoutPixelsOrTooLargeAreRefused) {
  // The first three end inside the header. 8193 x 8192 is 2^26 + 8192 pixels, just over the limit.
  const std::vector<Bytes> files = {{},
                                    {0, 5},
                                    {0, 5, 0},
                                    raw_file(0, 5, 10, 1),
                                    raw_file(5, 0, 10, 1),
                                    raw_file(65535, 65535, 10, 1),
                                    raw_file(8193, 8192, 10, 1)};
  for (const auto& f : files) {
    SCOPED_TRACE(f.size());
    EXPECT_FALSE(load(f).ok);
  }
  EXPECT_TRUE(load(raw_file(8192, 8192, 10, 1)).ok) << "2^26 pixels are still taken";
}

TEST_F(RawReader, MissingFileGivesNoImage) {
  // Called without load(), which would create the file. The fill makes the pointer non-null, so a
  // null afterwards was set by the reader.
  std::memset(&WallImage, 0x5A, sizeof WallImage);
  load_raw_wall_image(temp.file("absent.mur").c_str());
  EXPECT_EQ(WallImage.pixels, nullptr);
}

TEST_F(RawReader, PaletteBytesAreScaledBy257) {
  unsigned char palette[768] = {};
  const int bytes[] = {0, 1, 128, 255};
  // Four values over three components: each of red, green and blue meets each value within four
  // entries.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<unsigned char>(bytes[i % 4]);
  apply_wall_palette(palette);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(palette_state.palette_store[i].red, bytes[(3 * i) % 4] * 257);
    EXPECT_EQ(palette_state.palette_store[i].green, bytes[(3 * i + 1) % 4] * 257);
    EXPECT_EQ(palette_state.palette_store[i].blue, bytes[(3 * i + 2) % 4] * 257);
  }
  // Worked values beside the formula: 128 * 257 = 32896, and 255 * 257 = 65535, the full 16-bit
  // range.
  EXPECT_EQ(palette_state.palette_store[0].red, 0);
  EXPECT_EQ(palette_state.palette_store[0].green, 257);
  EXPECT_EQ(palette_state.palette_store[0].blue, 32896);
  EXPECT_EQ(palette_state.palette_store[1].red, 65535);
}

}  // namespace
