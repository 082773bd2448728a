// Damaged and hostile files: each read ends cleanly, with bounded memory, and never reports a
// damaged file as an image it is not. Meant to run under the sanitizers too.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "image/wall_image.h"
#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"
#include "zorv/zorv.h"

namespace {

using gif_writer::Bytes;
using gif_writer::GifLayout;
using image_testing::GifResult;
using Messages = std::vector<std::string>;

// Breaks GIF and raw files by cuts, random data or byte changes, reads them through the fixture's
// loaders and checks result, messages and pixels. Where the outcome of the damage is known the
// tests compare exactly; for random input they check only what must hold if an image comes back.
// Fixed seeds make a failing case fail again on the next run.
class HostileFiles : public image_testing::ImageTest {};

// Xorshift step on the caller's state, which must start nonzero: zero would stay zero.
uint32_t next_random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// The seed is taken by value, so equal arguments give equal pixels. At most 256 colours, or the
// remainder would not fit a byte.
Bytes noise(size_t count, int colors, uint32_t seed) {
  Bytes pixels(count);
  for (auto& p : pixels) p = static_cast<uint8_t>(next_random(seed) % colors);
  return pixels;
}

// Every pixel of a block the reader handed out is one of the file's colours.
void expect_within_colors(const GifResult& r, int colors) {
  ASSERT_EQ(r.pixels.size(), static_cast<size_t>(r.width) * r.height);
  for (uint8_t p : r.pixels) ASSERT_LT(p, colors);
}

// The process's high-water mark, in KiB on Linux. It does not fall, so the difference of two calls
// is how far the peak rose between them.
long peak_memory_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(HostileFiles, SmallGifCutAtEveryLength) {
  for (bool interlaced : {false, true}) {
    GifLayout layout;
    layout.width = 19;
    layout.height = 11;
    layout.bits = 3;
    layout.interlaced = interlaced;
    const Bytes pixels = noise(19 * 11, 8, 77);
    const Bytes whole = gif_writer::encode(layout, pixels);
    // The bound is inclusive: the last round reads the uncut file, and the one before it lacks
    // only the trailer byte.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      SCOPED_TRACE(cut);
      const GifResult r =
          load_gif_bytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
      // Only a file that still holds its block terminator gives an image.
      EXPECT_EQ(r.ok, cut >= whole.size() - 1);
      if (r.ok) {
        EXPECT_EQ(r.pixels, pixels);
      } else {
        EXPECT_FALSE(r.messages.empty());
      }
    }
  }
}

TEST_F(HostileFiles, CutDataWithATerminatorEndsTheImageThere) {
  GifLayout layout;
  layout.width = 64;
  layout.height = 64;
  layout.bits = 8;
  const Bytes pixels = noise(64 * 64, 256, 5);
  const Bytes lzw = gif_writer::lzw_encode(pixels, 8);
  // The data begin with a 9-bit clear code, so one byte holds no whole code and two bytes hold
  // just the clear code: both give an image of zeros.
  for (size_t keep : {size_t{1}, size_t{2}, size_t{100}, lzw.size() / 2, lzw.size() - 2}) {
    SCOPED_TRACE(keep);
    const GifResult r = load_gif_bytes(
        gif_writer::make_file(layout, Bytes(lzw.begin(), lzw.begin() + static_cast<long>(keep))));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.messages.back(), "done.");
    // A prefix of the image, then zeros.
    size_t same = 0;
    while (same < pixels.size() && r.pixels[same] == pixels[same]) ++same;
    // The added 1 makes up for the leading clear code, which gives no pixel. For 100 bytes, 800 /
    // 12 is 66 codes, so at least 65 pixels must match.
    EXPECT_GE(same + 1, keep * 8 / 12) << "at least one pixel per code of at most 12 bits";
    // The match may run past the cut where a pixel is itself 0; from the first mismatch on, only
    // zeros may follow.
    for (size_t i = same; i < r.pixels.size(); ++i) ASSERT_EQ(r.pixels[i], 0) << i;
  }
}

TEST_F(HostileFiles, HugeDeclaredSizeWithTinyDataIsRefusedWithoutTakingTheMemory) {
  GifLayout layout;
  // 65535 x 65535 is 4294836225 pixels, more than a signed 32-bit int holds.
  layout.width = 65535;
  layout.height = 65535;
  layout.bits = 2;
  const long before = peak_memory_kib();
  const GifResult r =
      load_gif_bytes(gif_writer::make_file(layout, gif_writer::lzw_encode({1, 2, 3}, 2)));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, (Messages{"Decompressing...", "not enough memory"}));
  // The size is reported even though the image is refused.
  EXPECT_EQ(r.width, 65535);
  EXPECT_EQ(r.height, 65535);
  EXPECT_LT(peak_memory_kib() - before, 64 * 1024);
}

TEST_F(HostileFiles, OddMinimumCodeSizes) {
  struct Case {
    int size;
    bool refused;
  };
  // Codes start one bit wider than the minimum code size and may be 12 bits at most: 11 starts at
  // 12 and is taken, 12 would need 13 and is refused.
  for (const Case c :
       {Case{0, false}, Case{1, false}, Case{11, false}, Case{12, true}, Case{255, true}}) {
    SCOPED_TRACE(c.size);
    GifLayout layout;
    layout.width = 40;
    layout.height = 30;
    layout.bits = 8;
    layout.minimum_code_size = c.size;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      const GifResult r = load_gif_bytes(gif_writer::make_file(layout, noise(600, 256, seed)));
      if (c.refused) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.messages, Messages{"corrupt GIF file (unblock)"});
      } else if (r.ok) {
        expect_within_colors(r, 256);
      }
    }
  }
}

TEST_F(HostileFiles, CodeSizeElevenDecodes) {
  GifLayout layout;
  layout.width = 50;
  layout.height = 40;
  layout.bits = 8;
  // The clear code is 2048 and new strings start at 2050. 2000 pixels make at most 1999 strings,
  // so the codes stay below 4096 and the table does not fill.
  layout.minimum_code_size = 11;
  const Bytes pixels = noise(2000, 256, 3);
  const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels, pixels);
}

TEST_F(HostileFiles, RandomCodesEndCleanly) {
  // Undefined codes, clear codes in odd places, strings that point at strings never made.
  for (int bits : {1, 2, 4, 8}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      GifLayout layout;
      layout.width = 23;
      layout.height = 17;
      layout.bits = bits;
      layout.interlaced = seed % 2 == 0;
      const GifResult r = load_gif_bytes(gif_writer::make_file(layout, noise(3000, 256, seed)));
      // With 1 bit per pixel the minimum code size is still 2, so codes 2 and 3 are below the
      // clear code yet are no colours; pixels must stay below 2.
      if (r.ok) expect_within_colors(r, 1 << bits);
    }
  }
}

TEST_F(HostileFiles, NoEndCodeAndMorePixelsThanTheImageHolds) {
  GifLayout layout;
  layout.width = 7;
  layout.height = 5;
  layout.bits = 4;
  const Bytes pixels = noise(35 + 1000, 16, 9);
  gif_writer::LzwOptions no_end;
  no_end.end_code = false;
  for (bool interlaced : {false, true}) {
    layout.interlaced = interlaced;
    const Bytes stream =
        interlaced ? gif_writer::interlace_rows(Bytes(pixels.begin(), pixels.begin() + 35), 7, 5)
                   : pixels;
    // The first 35 pixels fill the 7 x 5 image; the reader must drop the rest, also after the last
    // interlaced row.
    const Bytes extra = [&] {
      Bytes s = stream;
      s.insert(s.end(), pixels.begin() + 35, pixels.end());
      return s;
    }();
    for (const auto& options : {gif_writer::LzwOptions{}, no_end}) {
      const GifResult r =
          load_gif_bytes(gif_writer::make_file(layout, gif_writer::lzw_encode(extra, 4, options)));
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.pixels, Bytes(pixels.begin(), pixels.begin() + 35));
    }
  }
}

TEST_F(HostileFiles, EndlessSubBlocksAreCorrupt) {
  GifLayout layout;
  layout.width = 100;
  layout.height = 100;
  Bytes f = gif_writer::header(layout);
  const Bytes data = noise(255 * 200, 256, 4);
  const Bytes blocks = gif_writer::sub_blocks(data, 255, false);
  f.insert(f.end(), blocks.begin(), blocks.end());
  const GifResult r = load_gif_bytes(f);
  EXPECT_FALSE(r.ok);
  // No "Decompressing..." comes first, because the chain of blocks is followed to its end before
  // decoding starts.
  EXPECT_EQ(r.messages, (Messages{"corrupt GIF file (unblock)"}));
  // A length byte that promises more than the file holds.
  f.push_back(200);
  f.insert(f.end(), 20, 1);
  EXPECT_EQ(load_gif_bytes(f).messages, (Messages{"corrupt GIF file (unblock)"}));
}

TEST_F(HostileFiles, MutatedFilesEndCleanly) {
  GifLayout layout;
  layout.width = 33;
  layout.height = 21;
  layout.bits = 5;
  const Bytes whole = gif_writer::encode(layout, noise(33 * 21, 32, 11));
  uint32_t seed = 2024;
  for (int round = 0; round < 1500; ++round) {
    Bytes f = whole;
    const int flips = 1 + static_cast<int>(next_random(seed) % 6);
    for (int i = 0; i < flips; ++i) {
      // A change may leave the file valid, by touching only pixel data or writing the same value
      // back, so no round demands a failure.
      f[next_random(seed) % f.size()] = static_cast<uint8_t>(next_random(seed));
    }
    const GifResult r = load_gif_bytes(f, round % 2);
    if (r.ok) {
      ASSERT_GT(r.width, 0);
      ASSERT_GT(r.height, 0);
    }
  }
}

TEST_F(HostileFiles, RawFileCutAnywhere) {
  Bytes whole = {0, 9, 0, 7};
  for (int i = 0; i < 768 + 63; ++i) whole.push_back(static_cast<uint8_t>(i * 31 + 1));
  const std::string path = temp.file("image.mur");
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(
        gif_writer::write_file(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))));
    load_raw_wall_image(path.c_str());
    // The four header bytes alone are enough for an image of 9 x 7 pixels.
    EXPECT_EQ(WallImage.pixels != nullptr, cut >= 4);
    for (size_t i = 0; i < 768; ++i) {
      ASSERT_EQ(WallImage.palette[i], 4 + i < cut ? whole[4 + i] : 0);
    }
    if (WallImage.pixels != nullptr) {
      for (size_t i = 0; i < 63; ++i) {
        // Pixels start at 772, after 4 header and 768 palette bytes. A cut of 780 leaves pixels 0
        // to 7 from the file and zeros from 8 on.
        ASSERT_EQ(WallImage.pixels[i], 772 + i < cut ? whole[772 + i] : 0);
      }
    }
    heap_release(&WallImage.pixels);
  }
}

}  // namespace
