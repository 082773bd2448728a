// The video's frames (VideoAnimation) and colours, against plain references: generated
// pictures at several rates go in, and frame k that comes out must be the picture shown at
// k / 60 s, doubled with whole pixels, in the Y'CbCr of the formula written here again; the
// video begins again with a picture of another size until the size settles; a failed sink
// stops it. And where a recorded walk ends (take_walk_end).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/standin/host/headless/headless_host.h"
#include "platform/standin/output/video/video.h"

namespace {

using namespace stand_in;

struct Written {
  int width = 0, height = 0, begun = 0;
  std::string comment;
  std::vector<VideoImage> frames;
  bool ended = false, abandoned = false;
};

class MemorySink final : public VideoSink {
 public:
  MemorySink(Written* out, long fail_at = -1) : out_(out), fail_at_(fail_at) {}
  bool begin(int width, int height, const std::string& comment) override {
    *out_ = Written{};
    out_->width = width, out_->height = height, out_->comment = comment;
    out_->begun = ++begun_;
    return true;
  }
  bool frame(const VideoImage& image) override {
    if (static_cast<long>(out_->frames.size()) == fail_at_) {
      error = "full";
      return false;
    }
    out_->frames.push_back(image);
    return true;
  }
  bool end() override { return out_->ended = true; }
  void abandon() override { out_->abandoned = true; }

 private:
  Written* out_;
  long fail_at_;
  int begun_ = 0;
};

// BT.709, limited range, rounded to the nearest level.
Ycc reference_ycc(uint32_t rgb) {
  double r = (rgb >> 16 & 255) / 255.0, g = (rgb >> 8 & 255) / 255.0, b = (rgb & 255) / 255.0;
  double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  auto level = [](double v) { return static_cast<uint8_t>(std::floor(v + 0.5)); };
  return {level(16 + 219 * y), level(128 + 112 * (b - y) / (1 - 0.0722)),
          level(128 + 112 * (r - y) / (1 - 0.2126))};
}

std::vector<uint32_t> picture(int w, int h, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> p(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (uint32_t& c : p) c = random() & 0xFFFFFF;
  return p;
}

// Frame `image` shows picture `p` (w x h) doubled.
bool shows(const VideoImage& image, const std::vector<uint32_t>& p, int w, int h) {
  if (image.width != 2 * w || image.height != 2 * h) return false;
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x) {
      Ycc c = reference_ycc(
          p[static_cast<size_t>(y / 2) * static_cast<size_t>(w) + static_cast<size_t>(x / 2)]);
      if (image.y[static_cast<size_t>(y) * static_cast<size_t>(2 * w) + static_cast<size_t>(x)] !=
          c.y)
        return false;
      if (x % 2 == 0 && y % 2 == 0) {
        size_t at =
            static_cast<size_t>(y / 2) * static_cast<size_t>(w) + static_cast<size_t>(x / 2);
        if (image.cb[at] != c.cb || image.cr[at] != c.cr) return false;
      }
    }
  return true;
}

TEST(VideoColours, EveryColourAsTheFormulaGivesIt) {
  for (uint32_t rgb = 0; rgb < 0x1000000; rgb += 97) {
    Ycc a = ycc_of(rgb), b = reference_ycc(rgb);
    ASSERT_TRUE(a.y == b.y && a.cb == b.cb && a.cr == b.cr) << std::hex << rgb;
  }
  EXPECT_EQ(ycc_of(0).y, 16);
  EXPECT_EQ(ycc_of(0xFFFFFF).y, 235);
}

TEST(VideoColours, IndexedAndColourPicturesGiveTheSameImage) {
  std::vector<uint32_t> palette = picture(256, 1, 7);
  std::mt19937 random(3);
  std::vector<uint8_t> indices(40 * 30);
  std::vector<uint32_t> rgb(indices.size());
  for (size_t i = 0; i < indices.size(); ++i)
    rgb[i] = palette[indices[i] = static_cast<uint8_t>(random())];
  VideoImage a, b;
  video_image_of(indices.data(), palette.data(), 40, 30, &a);
  video_image_of(rgb.data(), 40, 30, &b);
  EXPECT_TRUE(shows(a, rgb, 40, 30));
  EXPECT_TRUE(a.y == b.y && a.cb == b.cb && a.cr == b.cr);
}

TEST(VideoFrames, EachFrameIsThePictureShownAtItsMoment) {
  for (int rate : {60, 50, 75, 144, 30}) {
    Written w;
    VideoAnimation video(std::make_unique<MemorySink>(&w), rate, 1, "test");
    const int count = 90, width = 12, height = 8;
    std::vector<std::vector<uint32_t>> shown;
    for (int n = 1; n <= count; ++n) {
      // Some pictures the same as the one before (a still walk).
      shown.push_back(n % 7 == 3 ? shown.back() : picture(width, height, static_cast<uint32_t>(n)));
      ASSERT_TRUE(video.add_colours(n, width, height, shown.back().data()));
    }
    ASSERT_TRUE(video.finish());
    ASSERT_TRUE(w.ended);
    // Frame k at k / 60 s shows picture n with (n - 1) / rate <= k / 60 < n / rate; the last
    // for its time, and at least one frame.
    auto begins = [rate](long n) {
      return static_cast<long>(std::ceil(60.0 * static_cast<double>(n - 1) / rate - 1e-9));
    };
    long expected_frames = begins(count) + std::max(begins(count + 1) - begins(count), 1L);
    ASSERT_EQ(static_cast<long>(w.frames.size()), expected_frames) << rate;
    for (size_t k = 0; k < w.frames.size(); ++k) {
      long n = std::min<long>(
          static_cast<long>(std::floor(static_cast<double>(k) * rate / 60.0 + 1e-9)) + 1, count);
      ASSERT_TRUE(shows(w.frames[k], shown[static_cast<size_t>(n - 1)], width, height))
          << "rate " << rate << ", frame " << k << ", picture " << n;
    }
    EXPECT_EQ(w.comment, "test: pictures from 1 at " + std::to_string(rate) + " Hz");
  }
}

TEST(VideoFrames, AnotherSizeBeforeTheSizeSettlesBeginsAgain) {
  Written w;
  VideoAnimation video(std::make_unique<MemorySink>(&w), 60, 1, "test");
  std::vector<uint32_t> small = picture(10, 6, 1), big = picture(10, 8, 2);
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(video.add_colours(n, 10, 6, small.data()));
  for (int n = 5; n <= 40; ++n) ASSERT_TRUE(video.add_colours(n, 10, 8, big.data()));
  // Settled: a picture of another size is shown at the top left, the rest black.
  ASSERT_TRUE(video.add_colours(41, 10, 6, small.data()));
  ASSERT_TRUE(video.finish());
  EXPECT_EQ(w.begun, 2);
  EXPECT_EQ(w.height, 16);
  EXPECT_EQ(w.comment, "test: pictures from 5 at 60 Hz");
  ASSERT_EQ(w.frames.size(), 37u);
  EXPECT_TRUE(shows(w.frames[0], big, 10, 8));
  const VideoImage& last = w.frames.back();
  EXPECT_EQ(last.y[static_cast<size_t>(15) * 20], 16);  // below the small picture: black
  EXPECT_EQ(last.y[0], reference_ycc(small[0]).y);
}

TEST(VideoFrames, AFailedSinkStopsTheVideoAndLeavesNothing) {
  Written w;
  VideoAnimation video(std::make_unique<MemorySink>(&w, 5), 60, 1, "test");
  std::vector<uint32_t> p = picture(4, 4, 9);
  bool ok = true;
  for (int n = 1; n <= 20 && ok; ++n) ok = video.add_colours(n, 4, 4, p.data());
  EXPECT_FALSE(ok);
  EXPECT_FALSE(video.finish());
  EXPECT_TRUE(w.abandoned);
  EXPECT_FALSE(w.ended);
  EXPECT_EQ(video.error(), "full");
}

TEST(VideoFormats, ByTheNamesEnd) {
  VideoFormat f;
  EXPECT_TRUE(video_format_of("walk.mp4", &f) && f == VideoFormat::mp4);
  EXPECT_TRUE(video_format_of("WALK.WebM", &f) && f == VideoFormat::webm);
  EXPECT_FALSE(video_format_of("walk.gif", &f));
  EXPECT_FALSE(video_format_of(".mp4", &f));
  EXPECT_FALSE(video_format_of("walk.mp4.txt", &f));
}

TEST(WalkEnd, TheRightButtonOrCloseThatEndedTheWalkAndWhatCameAfter) {
  struct Case {
    const char* script;
    long frame;
    size_t kept;
  };
  const Case cases[] = {
      {"5 press left\n6 move 1 2\n90 move 3 4\n120 press right\n120 release right\n121 move 5 5\n",
       120, 3},
      {"5 press left\n6 move 1 2\n80 close\n", 80, 2},
      {"5 press left\n6 move 1 2\n70 press right\n70 release right\n72 deactivate\n72 keyup A\n",
       70, 2},
      // Something the user did after a right press: the walk went on.
      {"5 press left\n30 press right\n40 keydown A\n41 keyup A\n", -1, 4},
      {"5 press left\n6 move 1 2\n", -1, 2},
  };
  for (const Case& c : cases) {
    Script script = parse_script(c.script);
    EXPECT_EQ(take_walk_end(&script.actions), c.frame) << c.script;
    EXPECT_EQ(script.actions.size(), c.kept) << c.script;
  }
}

}  // namespace
