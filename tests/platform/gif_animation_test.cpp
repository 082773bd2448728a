// The GIF's frames (GifAnimation), against a plain reference: generated pictures go in, the
// image blocks that come out are drawn one over the other as a viewer draws them, and at
// every tick the result must be the picture shown at that moment; a picture no tick falls on
// is left out, the same picture for a while is one frame, a frame holds only what changed,
// and the global table serves while the colours keep their indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/standin/output/gif/gif.h"

namespace {

using namespace stand_in;

struct Written {
  int width = 0, height = 0;
  std::string comment;
  std::vector<GifImage> images;
  std::vector<uint32_t> global;
  bool ended = false, abandoned = false;
};

class MemorySink final : public GifSink {
 public:
  explicit MemorySink(Written* out) : out_(out) {}
  bool begin(int width, int height, const std::string& comment) override {
    out_->width = width;
    out_->height = height;
    out_->comment = comment;
    return true;
  }
  bool image(const GifImage& image) override {
    out_->images.push_back(image);
    return true;
  }
  bool end(const uint32_t table[256]) override {
    out_->global.assign(table, table + 256);
    out_->ended = true;
    return true;
  }
  void abandon() override { out_->abandoned = true; }

 private:
  Written* out_;
};

using Picture = std::vector<uint32_t>;  // colours, w x h

// Every tick's picture, as a viewer draws the blocks.
std::vector<Picture> per_tick(const Written& w) {
  std::vector<Picture> ticks;
  Picture canvas(static_cast<size_t>(w.width) * static_cast<size_t>(w.height), 0);
  for (const GifImage& im : w.images) {
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        uint8_t v = im.indices[static_cast<size_t>(y) * static_cast<size_t>(im.width) +
                               static_cast<size_t>(x)];
        canvas[static_cast<size_t>(im.y + y) * static_cast<size_t>(w.width) +
               static_cast<size_t>(im.x + x)] = im.local_table ? im.table[v] : w.global[v];
      }
    EXPECT_GE(im.delay_cs, 2);
    EXPECT_EQ(im.delay_cs % gif_tick_cs, 0);
    for (int t = 0; t < im.delay_cs / gif_tick_cs; ++t) ticks.push_back(canvas);
  }
  return ticks;
}

// The picture shown at tick k: the last one begun at or before it (picture n from (n-1)/R s).
size_t picture_at(long tick, int rate, size_t count) {
  size_t n = 0;
  while (n + 1 < count && 100LL * static_cast<long>(n + 1) <= 2LL * tick * rate) ++n;
  return n;
}

struct Walk {
  int rate;
  int width, height;
  std::vector<std::vector<uint8_t>> indices;
  std::vector<std::vector<uint32_t>> palettes;
};

// Pictures of a few kinds: a block that moves, runs of the same picture, and palette changes.
Walk generated(unsigned seed, int rate, int count) {
  std::mt19937 rng(seed);
  Walk w{rate, 40 + static_cast<int>(rng() % 30), 20 + static_cast<int>(rng() % 20), {}, {}};
  std::vector<uint32_t> palette(256);
  for (uint32_t& c : palette) c = rng() & 0xFFFFFF;
  std::vector<uint8_t> picture(static_cast<size_t>(w.width) * static_cast<size_t>(w.height), 0);
  for (int n = 0; n < count; ++n) {
    switch (rng() % 6) {
      case 0:
        break;  // the same again
      case 1:
        palette[rng() % 256] = rng() & 0xFFFFFF;  // one colour changes (maybe one in use)
        break;
      default: {
        int x0 = static_cast<int>(rng() % static_cast<unsigned>(w.width)),
            y0 = static_cast<int>(rng() % static_cast<unsigned>(w.height));
        int x1 = std::min(w.width, x0 + 1 + static_cast<int>(rng() % 12));
        int y1 = std::min(w.height, y0 + 1 + static_cast<int>(rng() % 8));
        uint8_t v = static_cast<uint8_t>(rng() % 24);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            picture[static_cast<size_t>(y) * static_cast<size_t>(w.width) +
                    static_cast<size_t>(x)] = v;
      }
    }
    w.indices.push_back(picture);
    w.palettes.push_back(palette);
  }
  return w;
}

TEST(GifAnimation, EveryTickShowsThePictureShownThenAndEachFrameOnlyWhatChanged) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    for (int rate : {60, 50, 30, 75}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(rate) + " Hz");
      Walk walk = generated(seed, rate, 90);
      Written out;
      GifAnimation gif(std::make_unique<MemorySink>(&out), rate, 1, "korvath");
      for (size_t n = 0; n < walk.indices.size(); ++n)
        ASSERT_TRUE(gif.add_indexed(static_cast<long>(n + 1), walk.width, walk.height,
                                    walk.indices[n].data(), walk.palettes[n].data()));
      ASSERT_TRUE(gif.finish());
      ASSERT_TRUE(out.ended);
      std::vector<Picture> ticks = per_tick(out);
      long last_tick = gif_first_tick(static_cast<long>(walk.indices.size()) + 1, rate);
      ASSERT_GE(static_cast<long>(ticks.size()), last_tick);
      ASSERT_LE(static_cast<long>(ticks.size()),
                last_tick + 1);  // the last picture stays one tick at least
      for (long k = 0; k < static_cast<long>(ticks.size()); ++k) {
        size_t n = picture_at(k, rate, walk.indices.size());
        Picture expected(walk.indices[n].size());
        for (size_t i = 0; i < expected.size(); ++i)
          expected[i] = walk.palettes[n][walk.indices[n][i]];
        ASSERT_EQ(ticks[static_cast<size_t>(k)], expected) << "tick " << k << ", picture " << n + 1;
      }
      // Two frames in a row never show the same picture.
      long t = 0;
      for (size_t i = 0; i + 1 < out.images.size(); ++i) {
        t += out.images[i].delay_cs / gif_tick_cs;
        if (out.images[i].delay_cs < 65534) {
          EXPECT_NE(ticks[static_cast<size_t>(t - 1)], ticks[static_cast<size_t>(t)])
              << "frames " << i << " and " << i + 1;
        }
      }
    }
  }
}

TEST(GifAnimation, TheRectangleIsTheSmallestAroundWhatChanged) {
  std::vector<uint32_t> palette(256, 0);
  palette[1] = 0xFF0000;
  std::vector<uint8_t> a(20 * 10, 0), b = a;
  b[3 * 20 + 4] = 1;   // (4, 3)
  b[7 * 20 + 15] = 1;  // (15, 7)
  Written out;
  GifAnimation gif(std::make_unique<MemorySink>(&out), 50, 1, "");
  ASSERT_TRUE(gif.add_indexed(1, 20, 10, a.data(), palette.data()));
  ASSERT_TRUE(gif.add_indexed(2, 20, 10, b.data(), palette.data()));
  ASSERT_TRUE(gif.finish());
  ASSERT_EQ(out.images.size(), 2u);
  const GifImage& second = out.images[1];
  EXPECT_EQ((std::vector<int>{second.x, second.y, second.width, second.height}),
            (std::vector<int>{4, 3, 12, 5}));
  EXPECT_FALSE(second.local_table);
}

TEST(GifAnimation, ColoursKeepTheirIndexesAndAPictureOfMoreThan256GetsItsOwnTable) {
  const int w = 32, h = 16;  // 512 pixels
  std::vector<uint32_t> few(w * h), many(w * h);
  for (int i = 0; i < w * h; ++i) {
    few[static_cast<size_t>(i)] = static_cast<uint32_t>(i % 7) * 0x102030;
    many[static_cast<size_t>(i)] =
        static_cast<uint32_t>(i) * 0x010101 + 0x100000 * static_cast<uint32_t>(i / 256);
  }
  Written out;
  GifAnimation gif(std::make_unique<MemorySink>(&out), 50, 1, "");
  ASSERT_TRUE(gif.add_colours(1, w, h, few.data()));
  ASSERT_TRUE(gif.add_colours(2, w, h, many.data()));
  ASSERT_TRUE(gif.add_colours(3, w, h, few.data()));
  ASSERT_TRUE(gif.finish());
  ASSERT_EQ(out.images.size(), 3u);
  EXPECT_FALSE(out.images[0].local_table);
  EXPECT_TRUE(out.images[1].local_table);   // 512 colours: the nearest of its first 256
  EXPECT_FALSE(out.images[2].local_table);  // back to colours with their indices
  std::vector<Picture> ticks = per_tick(out);
  EXPECT_EQ(ticks.front(), few);
  EXPECT_EQ(ticks.back(), few);
}

TEST(GifAnimation, AStillPictureLongerThanADelayHoldsIsSeveralFrames) {
  std::vector<uint32_t> palette(256, 0x123456);
  std::vector<uint8_t> picture(4, 0);
  Written out;
  GifAnimation gif(std::make_unique<MemorySink>(&out), 1, 1, "");  // 1 Hz: 50 ticks a picture
  for (long n = 1; n <= 1400; ++n)
    ASSERT_TRUE(gif.add_indexed(n, 2, 2, picture.data(), palette.data()));
  ASSERT_TRUE(gif.finish());
  long total = 0;
  for (const GifImage& im : out.images) {
    EXPECT_LE(im.delay_cs, 65535);
    total += im.delay_cs;
  }
  EXPECT_GT(out.images.size(), 1u);
  EXPECT_EQ(total, 1400 * 100);
}

TEST(GifAnimation, TheGifBeginsWithThePicturesOfTheSizeTheyKeep) {
  // A few pictures of the window, then the display mode's, as the full-screen program shows.
  std::vector<uint32_t> palette(256, 0);
  palette[3] = 0x00FF00;
  std::vector<uint8_t> window(8 * 4, 0), page(8 * 6, 3);
  Written out;
  GifAnimation gif(std::make_unique<MemorySink>(&out), 60, 1, "korvath 1.0 test");
  for (long n = 1; n <= 3; ++n)
    ASSERT_TRUE(gif.add_indexed(n, 8, 4, window.data(), palette.data()));
  for (long n = 4; n <= 100; ++n) {
    page[static_cast<size_t>(n % 48)] = static_cast<uint8_t>(n % 5);
    ASSERT_TRUE(gif.add_indexed(n, 8, 6, page.data(), palette.data()));
  }
  ASSERT_TRUE(gif.finish());
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(out.height, 6);
  EXPECT_EQ(out.comment, "korvath 1.0 test: pictures from 4 at 60 Hz");
  long ticks = 0;
  for (const GifImage& im : out.images) ticks += im.delay_cs / gif_tick_cs;
  EXPECT_EQ(ticks, gif_first_tick(101, 60) - gif_first_tick(4, 60));
}

TEST(GifAnimation, NoPictureMakesNoFile) {
  Written out;
  GifAnimation gif(std::make_unique<MemorySink>(&out), 60, 1, "");
  EXPECT_FALSE(gif.finish());
  EXPECT_TRUE(out.abandoned);
  EXPECT_FALSE(out.ended);
  EXPECT_EQ(gif.error(), "no picture was shown");
}

}  // namespace
