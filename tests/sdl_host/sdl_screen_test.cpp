// The SDL host's present into a real window on a private X server, judged by what the X
// server shows (imagemagick's screenshot of the window) against a plain reference of the
// host's rule: the picture's colours scaled by the largest whole factor that fits, centred,
// black around. Frames change in parts, in their colours, and not at all; a frame that did
// not change must hand nothing to the display, which the test makes visible by painting the
// window's surface behind the host's back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/host/sdl/sdl.h"
#include "platform/standin/host/sdl/sdl_fill.h"
#include "tests/sdl_host/fill_reference.h"
#include "tests/support/generated_picture.h"
#include "x_session.h"

// In the sanitizer build, what the system libraries under SDL keep until the process ends is
// theirs: the same excuses as for the programs the other SDL tests start.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" KORVATH_LSAN_SUPPRESSIONS;
}

namespace {

using stand_in::ShownPicture;

std::string reason_to_skip;

class SdlScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reason_to_skip = x_session::missing_requirements();
    if (!reason_to_skip.empty()) return;
    if (!x_session::start_private_display())
      std::fprintf(stderr, "no private X server could be started; using DISPLAY as it is\n");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11")
      reason_to_skip = "SDL has no X11 video here";
  }
  // SDL's video stays up to the end: the system libraries under it keep memory of their own
  // until the process ends, which a leak check would otherwise count when SDL lets them go.
  static void TearDownTestSuite() { x_session::stop_private_display(); }

  void SetUp() override {
    if (!reason_to_skip.empty()) GTEST_SKIP() << reason_to_skip;
  }

  void TearDown() override {
    screen_.detach();
    if (window_) SDL_DestroyWindow(window_);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }

  void open(int width, int height) {
    window_ = SDL_CreateWindow("sdl screen test", 0, 0, width, height, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(screen_.attach(window_, false)) << SDL_GetError();
    x_window_ = x_session::find_window("^sdl screen test$", 5000);
    ASSERT_FALSE(x_window_.empty());
    // Mapped and exposed before the first picture, so that nothing paints over it later.
    for (int i = 0; i < 20; ++i) {
      SDL_PumpEvents();
      x_session::sleep_ms(10);
    }
    width_ = width;
    height_ = height;
  }

  x_session::Image shot() { return x_session::screenshot(x_window_); }

  SDL_Window* window_ = nullptr;
  stand_in::SdlScreen screen_;
  std::string x_window_;
  int width_ = 0, height_ = 0;
};

using Picture = generated::Picture;

// The window as the rule shows the picture: the largest whole factor that fits, centred.
std::vector<uint32_t> reference(const Picture& p, int out_w, int out_h) {
  int factor = std::min(out_w / p.width, out_h / p.height);
  int x0 = (out_w - p.width * factor) / 2, y0 = (out_h - p.height * factor) / 2;
  std::vector<uint32_t> out(static_cast<size_t>(out_w) * static_cast<size_t>(out_h), 0);
  for (int y = 0; y < p.height * factor; ++y)
    for (int x = 0; x < p.width * factor; ++x)
      out[static_cast<size_t>(y0 + y) * static_cast<size_t>(out_w) + static_cast<size_t>(x0 + x)] =
          p.colour(x / factor, y / factor);
  return out;
}

// "" when the screenshot is the expected picture, else where it first differs.
std::string differs(const x_session::Image& shot, const std::vector<uint32_t>& expected, int width,
                    int height) {
  if (shot.width != width || shot.height != height)
    return "screenshot " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (shot.at(x, y) !=
          expected[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
        return "differs at " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

struct ScreenCase {
  int window_w, window_h;
  int picture_w, picture_h;
  bool values;
  bool renderer;  // through SDL's renderer (its software one here), not the window's surface
};

const ScreenCase screen_cases[] = {
    {640, 400, 640, 400, false, false},   // the windowed program at factor 1
    {1280, 820, 640, 400, false, false},  // factor 2, black rows above and below
    {700, 450, 200, 120, true, false},    // factor 3 of a 16-bit desktop, black all round
    {660, 420, 320, 200, false, true},    // the renderer's texture
};

TEST_F(SdlScreenTest, EveryFrameShowsWhatChangedAndAnUnchangedOneHandsOverNothing) {
  std::mt19937 rng(24);
  for (const ScreenCase& c : screen_cases) {
    SCOPED_TRACE(std::to_string(c.picture_w) + " x " + std::to_string(c.picture_h) + " in " +
                 std::to_string(c.window_w) + " x " + std::to_string(c.window_h) +
                 (c.renderer ? " through the renderer" : ""));
    TearDown();
    window_ = nullptr;
    if (c.renderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    open(c.window_w, c.window_h);
    if (HasFatalFailure()) return;

    Picture p =
        generated::picture(rng, c.picture_w, c.picture_h,
                           c.values ? generated::Form::five_six_five : generated::Form::indices);
    ShownPicture shown = p.shown();
    screen_.show(shown);
    ASSERT_EQ(differs(shot(), reference(p, width_, height_), width_, height_), "") << "first";

    // Changes in one block, then on one row, then (indices) in a colour alone.
    p.change(rng, 5, 7, 45, 30);
    shown = p.shown();
    screen_.show(shown);
    ASSERT_EQ(differs(shot(), reference(p, width_, height_), width_, height_), "") << "a block";
    p.change(rng, c.picture_w - 3, c.picture_h - 1, c.picture_w, c.picture_h);
    shown = p.shown();
    screen_.show(shown);
    ASSERT_EQ(differs(shot(), reference(p, width_, height_), width_, height_), "") << "a corner";
    if (!c.values) {
      p.colours[p.indices[0]] ^= 0x800000;
      shown = p.shown();
      screen_.show(shown);
      ASSERT_EQ(differs(shot(), reference(p, width_, height_), width_, height_), "") << "a colour";
    }
    if (c.renderer) continue;  // a renderer draws its whole texture with every present

    // The display painted behind the host's back (through the window's surface, which then
    // gets the picture back without being shown): the same picture again must leave that
    // paint on the display.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    ASSERT_NE(surface, nullptr);
    std::vector<uint8_t> kept(
        static_cast<const uint8_t*>(surface->pixels),
        static_cast<const uint8_t*>(surface->pixels) +
            static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
    SDL_FillRect(surface, nullptr, 0x123456);
    SDL_UpdateWindowSurface(window_);
    std::copy(kept.begin(), kept.end(), static_cast<uint8_t*>(surface->pixels));
    screen_.show(shown);
    std::vector<uint32_t> painted(static_cast<size_t>(width_) * static_cast<size_t>(height_),
                                  0x123456);
    ASSERT_EQ(differs(shot(), painted, width_, height_), "") << "the same picture again";

    // A change then shows where it is; elsewhere the display keeps the paint or shows the
    // picture.
    Picture before = p;
    p.change(rng, 60, 50, 70, 52);
    shown = p.shown();
    screen_.show(shown);
    x_session::Image after = shot();
    std::vector<uint32_t> want = reference(p, width_, height_);
    int factor = std::min(width_ / p.width, height_ / p.height);
    int x0 = (width_ - p.width * factor) / 2, y0 = (height_ - p.height * factor) / 2;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        uint32_t got = after.at(x, y),
                 right = want[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                              static_cast<size_t>(x)];
        int px = (x - x0) / factor, py = (y - y0) / factor;
        bool inside = x >= x0 && y >= y0 && px < p.width && py < p.height;
        bool changed = inside && p.colour(px, py) != before.colour(px, py);
        if (changed)
          ASSERT_EQ(got, right) << "changed pixel at " << x << "," << y << " not shown";
        else
          ASSERT_TRUE(got == right || got == 0x123456) << "at " << x << "," << y;
      }

    // Told the window lost what it showed, the host hands all of it over again.
    screen_.show(shown, true);
    ASSERT_EQ(differs(shot(), want, width_, height_), "") << "handed over whole";
  }
}

// Full screen's "fill": the window shows the two steps of the way (exactly on the window's
// surface; through SDL's renderer, whose linear scale rounds in its own way, within a few
// levels, and exactly inside each picture pixel's block), and a change shows where it is.
TEST_F(SdlScreenTest, FillShowsThePictureInTwoStepsSharpInsideEachBlock) {
  struct Case {
    int window_w, window_h, picture_w, picture_h;
    bool renderer;
  };
  const Case cases[] = {
      {700, 420, 320, 200, false},  // 2.1 times: from three times down
      {640, 380, 320, 200, false},  // 1.8 times: from twice, black beside
      {700, 420, 320, 200, true},
  };
  std::mt19937 rng(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window_w) + " x " + std::to_string(c.window_h) +
                 (c.renderer ? " through the renderer" : ""));
    TearDown();
    window_ = nullptr;
    if (c.renderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    open(c.window_w, c.window_h);
    if (HasFatalFailure()) return;
    screen_.set_fill(true);
    Picture p = generated::picture(rng, c.picture_w, c.picture_h, generated::Form::indices);
    stand_in::ViewRect v = stand_in::fill_picture(p.width, p.height, width_, height_);
    ASSERT_GT(v.w, p.width);
    auto expected = [&] {
      std::vector<uint32_t> colours(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          colours[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] =
              p.colour(x, y);
      std::vector<uint32_t> view = fill_reference::two_steps(
          colours, p.width, p.height, stand_in::fill_factor(p.width, p.height, v), v.w, v.h);
      std::vector<uint32_t> out(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
      for (int y = 0; y < v.h; ++y)
        for (int x = 0; x < v.w; ++x)
          out[static_cast<size_t>(v.y + y) * static_cast<size_t>(width_) +
              static_cast<size_t>(v.x + x)] =
              view[static_cast<size_t>(y) * static_cast<size_t>(v.w) + static_cast<size_t>(x)];
      return out;
    };
    auto check = [&](const char* what) {
      x_session::Image got = shot();
      ASSERT_EQ(got.width, width_);
      ASSERT_EQ(got.height, height_);
      std::vector<uint32_t> want = expected();
      int off = 0;
      for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
          uint32_t g = got.at(x, y), w = want[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                                              static_cast<size_t>(x)];
          if (!c.renderer) {
            ASSERT_EQ(g, w) << what << " at " << x << "," << y;
            continue;
          }
          // A mix of the picture pixels within an output pixel of its centre (black beside).
          double px = (x - v.x + 0.5) * p.width / v.w, py = (y - v.y + 0.5) * p.height / v.h;
          if (x >= v.x && y >= v.y && x < v.x + v.w && y < v.y + v.h) {
            double reach_x = static_cast<double>(p.width) / v.w,
                   reach_y = static_cast<double>(p.height) / v.h;
            int ax = std::max(0, static_cast<int>(px - reach_x)),
                bx = std::min(p.width - 1, static_cast<int>(px + reach_x));
            int ay = std::max(0, static_cast<int>(py - reach_y)),
                by = std::min(p.height - 1, static_cast<int>(py + reach_y));
            for (int shift : {16, 8, 0}) {
              int lo = 255, hi = 0;
              for (int ny = ay; ny <= by; ++ny)
                for (int nx = ax; nx <= bx; ++nx) {
                  int ch = static_cast<int>(p.colour(nx, ny) >> shift & 255);
                  lo = std::min(lo, ch);
                  hi = std::max(hi, ch);
                }
              int ch = static_cast<int>(g >> shift & 255);
              ASSERT_TRUE(ch >= lo - 1 && ch <= hi + 1) << what << " at " << x << "," << y;
            }
          } else {
            ASSERT_EQ(g, 0u) << what << " at " << x << "," << y;
          }
          // Inside a block (well away from its edges) the picture pixel's own colour.
          double scale = static_cast<double>(v.w) / p.width;
          bool inside = x >= v.x && y >= v.y && x < v.x + v.w && y < v.y + v.h &&
                        std::min({px - std::floor(px), std::ceil(px) - px, py - std::floor(py),
                                  std::ceil(py) - py}) *
                                scale >=
                            1.0;
          if (inside && g != p.colour(static_cast<int>(px), static_cast<int>(py))) ++off;
        }
      }
      EXPECT_EQ(off, 0) << what << ": pixels inside a block not of its colour";
    };
    screen_.show(p.shown());
    check("first");
    if (HasFatalFailure()) return;
    p.change(rng, 5, 7, 45, 30);
    screen_.show(p.shown());
    check("a block changed");
    if (HasFatalFailure()) return;
    EXPECT_EQ(screen_.view(), v);
  }
}

}  // namespace
