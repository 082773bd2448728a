// The "fill" way of the SDL host's full screen: where the picture goes (as large as fits, in
// proportion, centred), and its one-pass scale against a plain reference that does what the
// way says in two steps: a picture made larger by the whole factor, nearest, and that picture
// sampled linearly down to the view.
#include "platform/standin/host/sdl/sdl_fill.h"

#include <gtest/gtest.h>

#include "tests/sdl_host/fill_reference.h"

#include <random>
#include <vector>

namespace {

using stand_in::ViewRect;

TEST(SdlFill, PictureAsLargeAsFitsInProportionCentred) {
  struct Case {
    int pic_w, pic_h, out_w, out_h;
    ViewRect expected;
    int factor;
  };
  const Case cases[] = {
      {640, 400, 1366, 768, {69, 0, 1228, 768}, 2},    // the common laptop: 1.92 times
      {640, 480, 1366, 768, {171, 0, 1024, 768}, 2},   // the full-screen page there: 1.6 times
      {640, 400, 1280, 1024, {0, 112, 1280, 800}, 2},  // a whole factor: the same as sharp
      {640, 400, 1920, 1080, {96, 0, 1728, 1080}, 3},
      {640, 400, 2560, 1600, {0, 0, 2560, 1600}, 4},
      {640, 400, 320, 240, {0, 20, 320, 200}, 1},  // smaller than the picture
      {640, 400, 0, 0, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    ViewRect r = stand_in::fill_picture(c.pic_w, c.pic_h, c.out_w, c.out_h);
    EXPECT_EQ(r, c.expected) << c.out_w << "x" << c.out_h << ": " << r.x << "," << r.y << " " << r.w
                             << "x" << r.h;
    EXPECT_EQ(stand_in::fill_factor(c.pic_w, c.pic_h, r), c.factor) << c.out_w << "x" << c.out_h;
  }
}

TEST(SdlFill, FullScreenFillsUnlessSharpIsAsked) {
  std::string message;
  EXPECT_EQ(stand_in::full_screen_way(nullptr, &message), stand_in::ShowWay::fill);
  EXPECT_EQ(stand_in::full_screen_way("", &message), stand_in::ShowWay::fill);
  EXPECT_EQ(stand_in::full_screen_way("fill", &message), stand_in::ShowWay::fill);
  EXPECT_EQ(stand_in::full_screen_way("sharp", &message), stand_in::ShowWay::sharp);
  EXPECT_EQ(message, "");
  EXPECT_EQ(stand_in::full_screen_way("Sharp", &message), stand_in::ShowWay::fill);
  EXPECT_EQ(message, "KORVATH_FULL_SCREEN=Sharp is neither fill nor sharp");
}

std::vector<uint32_t> one_pass(const std::vector<uint32_t>& pic, int pw, int ph, int factor, int vw,
                               int vh) {
  stand_in::FillAxis columns, rows;
  stand_in::fill_axis(pw, factor, vw, &columns);
  stand_in::fill_axis(ph, factor, vh, &rows);
  std::vector<uint32_t> out(static_cast<size_t>(vw) * static_cast<size_t>(vh), 0xDEADBEEF);
  // In two parts, as the host draws only the rows that changed.
  stand_in::fill_rows(pic.data(), pw, columns, rows, 0, vw, 0, vh / 3, out.data(),
                      static_cast<size_t>(vw));
  stand_in::fill_rows(pic.data(), pw, columns, rows, 0, vw, vh / 3, vh,
                      out.data() + static_cast<size_t>(vh / 3) * static_cast<size_t>(vw),
                      static_cast<size_t>(vw));
  return out;
}

TEST(SdlFill, OnePassEqualsTheTwoStepsOnGeneratedPictures) {
  struct Case {
    int pw, ph, vw, vh;
  };
  const Case cases[] = {
      {640, 400, 1228, 768}, {640, 480, 1024, 768}, {640, 400, 1280, 800}, {640, 400, 1728, 1080},
      {7, 5, 23, 16},        {5, 7, 9, 13},         {640, 400, 300, 187},  {3, 2, 641, 427},
  };
  std::mt19937 rng(31);
  for (const Case& c : cases) {
    std::vector<uint32_t> pic(static_cast<size_t>(c.pw) * static_cast<size_t>(c.ph));
    for (uint32_t& v : pic) v = rng() & 0xFFFFFF;
    ViewRect view{0, 0, c.vw, c.vh};
    int factor = stand_in::fill_factor(c.pw, c.ph, view);
    std::vector<uint32_t> want = fill_reference::two_steps(pic, c.pw, c.ph, factor, c.vw, c.vh);
    std::vector<uint32_t> got = one_pass(pic, c.pw, c.ph, factor, c.vw, c.vh);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
      if (want[i] != got[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << c.pw << "x" << c.ph << " to " << c.vw << "x" << c.vh << ", first at "
                          << first % static_cast<size_t>(c.vw) << ","
                          << first / static_cast<size_t>(c.vw);
  }
}

TEST(SdlFill, SmoothOnlyAtTheBlockEdges) {
  // At 1366 x 768: inside each picture pixel's block its own colour, mixed only where two
  // blocks meet; at a whole factor no pixel is mixed at all.
  const int pw = 640, ph = 400;
  std::mt19937 rng(7);
  std::vector<uint32_t> pic(static_cast<size_t>(pw) * static_cast<size_t>(ph));
  for (uint32_t& v : pic) v = rng() & 0xFFFFFF;
  for (ViewRect view : {ViewRect{0, 0, 1228, 768}, ViewRect{0, 0, 1280, 800}}) {
    int factor = stand_in::fill_factor(pw, ph, view);
    std::vector<uint32_t> out = one_pass(pic, pw, ph, factor, view.w, view.h);
    size_t own = 0;
    for (int y = 0; y < view.h; ++y) {
      for (int x = 0; x < view.w; ++x) {
        // The picture pixel under the output pixel's centre, and how far that centre is from
        // its block's edges, in output pixels.
        double px = (x + 0.5) * pw / view.w, py = (y + 0.5) * ph / view.h;
        double scale = static_cast<double>(view.w) / pw;
        double edge = std::min({px - std::floor(px), std::ceil(px) - px, py - std::floor(py),
                                std::ceil(py) - py}) *
                      scale;
        uint32_t colour =
            out[static_cast<size_t>(y) * static_cast<size_t>(view.w) + static_cast<size_t>(x)];
        uint32_t under =
            pic[static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px)];
        if (colour == under)
          ++own;
        else
          ASSERT_LT(edge, 1.0) << "mixed inside a block at " << x << "," << y;
      }
    }
    if (view.w == pw * factor) {
      EXPECT_EQ(own, static_cast<size_t>(view.w) * static_cast<size_t>(view.h));
    } else {
      // Blocks of 1.92 pixels: about half the columns and half the rows cross an edge, so
      // about a quarter of the pixels are wholly inside a block.
      EXPECT_GT(own, static_cast<size_t>(view.w) * static_cast<size_t>(view.h) / 5);
    }
  }
}

}  // namespace
