// The picture's way from a bitmap to what the hosts show, against plain references written
// from the desktop model's rules (how a colour becomes a desktop value at each depth, and
// what colour and bytes each value shows), on generated pictures and palettes: the blit onto
// the window and the picture a capture takes; the hosts' one pass into their 32-bit words
// (scaled, both word orders, written past the caches or not); and the changes a host finds
// between frames, including that a frame whose bytes or colours changed is handed over and
// one that did not change is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/host/present.h"
#include "platform/standin/host/present_wide.h"
#include "platform/standin/user/user.h"
#include "platform/testing.h"
#include "platform/windows.h"
#include "tests/support/generated_picture.h"

namespace {

using stand_in::DesktopSettings;
using stand_in::PictureChanges;
using stand_in::ShownPicture;
using stand_in::WordOrder;

// ---- the desktop model, as the rules give it ----------------------------------------------------

struct Colour {
  int r, g, b;
  bool operator==(const Colour&) const = default;
};

// The 4-bit desktop's colours, in their order.
const Colour sixteen[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

int distance(Colour a, Colour b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The nearest of `count` colours; the first of them among equals.
uint32_t nearest_of(const Colour* colours, int count, Colour c) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (distance(colours[i], c) < distance(colours[best], c)) best = i;
  return static_cast<uint32_t>(best);
}

struct Model {
  int depth = 8;
  bool palette = true;  // the 8-bit desktop has a hardware palette
  Colour system[256];   // the palette desktop's system palette

  bool indexed() const { return (depth == 8 && palette) || depth == 4; }

  // What the desktop holds for colour c drawn as index i.
  uint32_t value(int i, Colour c) const {
    if (depth == 8 && palette) {
      if (system[i] == c) return static_cast<uint32_t>(i);
      for (int j = 0; j < 256; ++j)
        if (system[j] == c) return static_cast<uint32_t>(j);
      return nearest_of(system, 256, c);
    }
    if (depth == 4) return nearest_of(sixteen, 16, c);
    if (depth == 16)
      return static_cast<uint32_t>(c.r / 8) << 11 | static_cast<uint32_t>(c.g / 4) << 5 |
             static_cast<uint32_t>(c.b / 8);
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b);
  }

  // The colour a value shows, as 0xRRGGBB.
  uint32_t shown(uint32_t v) const {
    Colour c;
    if (depth == 8 && palette) {
      c = system[v];
    } else if (depth == 4) {
      c = sixteen[v];
    } else if (depth == 16) {
      return generated::five_six_five_colour(v);
    } else {
      return v;
    }
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b);
  }

  // The displayed bytes of a value.
  void bytes(uint32_t v, std::vector<uint8_t>* out) const {
    if (indexed()) {
      out->push_back(static_cast<uint8_t>(v));
    } else if (depth == 16) {
      out->push_back(static_cast<uint8_t>(v & 0xFF));
      out->push_back(static_cast<uint8_t>(v >> 8));
    } else {
      out->push_back(static_cast<uint8_t>(v >> 16));
      out->push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
      out->push_back(static_cast<uint8_t>(v & 0xFF));
    }
  }
};

Colour random_colour(std::mt19937& rng) {
  // Few levels, so that exact matches and equal distances happen.
  auto level = [&] { return static_cast<int>(rng() % 6) * 51; };
  return {level(), level(), level()};
}

LRESULT plain_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// A fresh stand-in with a shown main window of a w x h client area (a popup has no frame).
stand_in::ClientSurface* main_surface(const DesktopSettings& settings, int w, int h) {
  stand_in_testing::reset(settings);
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_procedure;
  wc.lpszClassName = "PresentTest";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "PresentTest", "", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                                nullptr, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  return stand_in::client_surface_of(GetDC(window));
}

// ---- from the bitmap to the picture a capture takes --------------------------------------------

struct DesktopCase {
  int depth;
  bool palette;
  const char* name;
};

const DesktopCase desktops[] = {{8, true, "8 bits with a palette"},
                                {8, false, "8 bits without a palette"},
                                {4, false, "4 bits"},
                                {16, false, "16 bits"},
                                {24, false, "24 bits"},
                                {32, false, "32 bits"}};

struct BlitCase {
  int width, height;  // of the bitmap
  int zoom;
  bool top_down;
  bool identity;  // on the palette desktop: the table is the system palette itself
};

const BlitCase blits[] = {{40, 24, 1, true, true},  {40, 24, 1, true, false},
                          {40, 24, 1, false, true}, {37, 11, 1, true, false},
                          {37, 11, 1, false, true}, {13, 9, 2, true, true},
                          {13, 9, 2, false, false}};

TEST(PresentPaths, TheCapturedPictureIsTheBitmapThroughTheDesktopsRules) {
  std::mt19937 rng(20);
  for (const DesktopCase& desk : desktops) {
    for (const BlitCase& c : blits) {
      SCOPED_TRACE(std::string(desk.name) + ", " + std::to_string(c.width) + " x " +
                   std::to_string(c.height) + " zoom " + std::to_string(c.zoom) +
                   (c.top_down ? " top-down" : " bottom-up") +
                   (c.identity ? ", identity table" : ""));
      DesktopSettings settings;
      settings.depth = desk.depth;
      settings.hardware_palette = desk.palette;
      int w = c.width * c.zoom, h = c.height * c.zoom;
      stand_in::ClientSurface* surface = main_surface(settings, w, h);
      ASSERT_NE(surface, nullptr);

      Model model;
      model.depth = desk.depth;
      model.palette = desk.palette;
      for (int i = 0; i < 256; ++i) {
        model.system[i] = random_colour(rng);
        stand_in::desktop().system_palette[i] = {static_cast<uint8_t>(model.system[i].r),
                                                 static_cast<uint8_t>(model.system[i].g),
                                                 static_cast<uint8_t>(model.system[i].b)};
      }
      // The table: the system palette itself, or its entries at their own index, at another
      // index, and colours of its own.
      RGBQUAD table[256];
      Colour colours[256];
      for (int i = 0; i < 256; ++i) {
        int kind = c.identity ? 0 : static_cast<int>(rng() % 3);
        colours[i] = kind == 0   ? model.system[i]
                     : kind == 1 ? model.system[rng() % 256]
                                 : random_colour(rng);
        table[i] = {static_cast<uint8_t>(colours[i].b), static_cast<uint8_t>(colours[i].g),
                    static_cast<uint8_t>(colours[i].r), 0};
      }
      int stride = (c.width + 3) / 4 * 4;
      std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(c.height));
      for (uint8_t& b : bits) b = static_cast<uint8_t>(rng());

      stand_in::blit_8bit(*surface, 0, 0, bits.data(), c.width, c.height, c.top_down, table,
                          c.zoom);
      stand_in::Picture picture;
      stand_in::take_picture(&picture);

      ASSERT_EQ(picture.width, w);
      ASSERT_EQ(picture.height, h);
      ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
      std::vector<uint8_t> raw;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int from_top = y / c.zoom;
          int memory_row = c.top_down ? from_top : c.height - 1 - from_top;
          int index = bits[static_cast<size_t>(memory_row) * static_cast<size_t>(stride) +
                           static_cast<size_t>(x / c.zoom)];
          uint32_t v = model.value(index, colours[index]);
          ASSERT_EQ(
              picture.rgb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)],
              model.shown(v))
              << "at " << x << "," << y;
          model.bytes(v, &raw);
        }
      }
      EXPECT_EQ(picture.raw, raw);
    }
  }
}

TEST(PresentPaths, ExclusiveModeShowsItsPageThroughTheSystemPalette) {
  std::mt19937 rng(21);
  stand_in_testing::reset();
  stand_in::Desktop& d = stand_in::desktop();
  std::vector<uint8_t> page(32 * 12);
  for (uint8_t& b : page) b = static_cast<uint8_t>(rng());
  uint32_t system[256];
  for (int i = 0; i < 256; ++i) {
    Colour c = random_colour(rng);
    d.system_palette[i] = {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                           static_cast<uint8_t>(c.b)};
    system[i] = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
                static_cast<uint32_t>(c.b);
  }
  d.exclusive = true;
  d.mode_width = 32;
  d.mode_height = 12;
  for (bool have_page : {true, false}) {
    SCOPED_TRACE(have_page ? "the visible page" : "before there is a page: index 0");
    d.exclusive_page = have_page ? page.data() : nullptr;
    stand_in::Picture picture = stand_in::desktop_picture();
    ASSERT_EQ(picture.width, 32);
    ASSERT_EQ(picture.height, 12);
    ASSERT_EQ(picture.rgb.size(), page.size());
    ASSERT_EQ(picture.raw.size(), page.size());
    for (size_t i = 0; i < page.size(); ++i) {
      uint8_t index = have_page ? page[i] : 0;
      ASSERT_EQ(picture.raw[i], index) << i;
      ASSERT_EQ(picture.rgb[i], system[index]) << i;
    }
  }
  d.exclusive_page = nullptr;
}

// ---- the hosts' one pass into their words ------------------------------------------------------

using generated::Form;
using Generated = generated::Picture;

// The word a host's pixel holds for a colour, written as the bytes it is made of: xrgb is the
// number 0x00RRGGBB, rgba the bytes red, green, blue, 255 in memory.
bool word_is(uint32_t word, uint32_t colour, WordOrder order) {
  if (order == WordOrder::xrgb) return word == colour;
  uint8_t b[4];
  std::memcpy(b, &word, 4);
  return b[0] == (colour >> 16 & 0xFF) && b[1] == (colour >> 8 & 0xFF) && b[2] == (colour & 0xFF) &&
         b[3] == 255;
}

struct SpanCase {
  int factor;
  WordOrder order;
  Form form;
  bool for_display;
};

// Both ways a host's pixels are put: one lookup after another, and where the machine has them
// the wide lookups of 64 indices at once (with the one-by-one path for the pixels before the
// output's first line of memory and after the last whole group).
TEST(PresentPaths, EachPixelIsLookedUpOnceAndPutOnItsBlock) {
  std::mt19937 rng(22);
  const SpanCase cases[] = {
      {1, WordOrder::xrgb, Form::indices, false},
      {1, WordOrder::xrgb, Form::indices, true},
      {1, WordOrder::rgba, Form::indices, false},
      {2, WordOrder::xrgb, Form::indices, true},
      {2, WordOrder::xrgb, Form::indices, false},
      {2, WordOrder::rgba, Form::rgb, true},
      {3, WordOrder::xrgb, Form::indices, true},
      {1, WordOrder::xrgb, Form::five_six_five, true},
      {2, WordOrder::rgba, Form::five_six_five, false},
      {1, WordOrder::rgba, Form::rgb, false},
  };
  const uint32_t untouched = 0xDEADBEEF;
  const int width = 300;
  for (bool wide : {false, true}) {
    stand_in::allow_wide_lookups(wide);
    for (const SpanCase& c : cases) {
      Generated g = generated::picture(rng, width, 3, c.form);
      ShownPicture p = g.shown();
      stand_in::IndexWords words;
      stand_in::index_words(p, c.order, &words);
      // Spans that start and end anywhere (shorter and longer than the wide groups), into rows
      // that start anywhere in memory (the stores past the caches go in groups that start a
      // line), one pitch a whole number of lines and one not.
      for (int x0 : {0, 1, 3, 17, 64}) {
        for (int x1 : {x0 + 1, x0 + 7, x0 + 63, x0 + 64, x0 + 130, width}) {
          for (int shift : {0, 1, 2, 3, 5, 8, 13, 15}) {
            for (size_t pitch : {static_cast<size_t>(width * c.factor + 6),
                                 static_cast<size_t>((width * c.factor + 16) / 16 * 16)}) {
              SCOPED_TRACE("factor " + std::to_string(c.factor) + " form " +
                           std::to_string(static_cast<int>(c.form)) + " order " +
                           std::to_string(static_cast<int>(c.order)) +
                           (c.for_display ? " for the display" : "") + (wide ? ", wide" : "") +
                           ", pixels " + std::to_string(x0) + ".." + std::to_string(x1) +
                           ", shifted " + std::to_string(shift) + ", pitch " +
                           std::to_string(pitch));
              std::vector<uint32_t> out(pitch * static_cast<size_t>(c.factor + 1) + 16, untouched);
              uint32_t* first = out.data() + shift;
              stand_in::put_span(p, words, c.order, 1, x0, x1, first, pitch, c.factor,
                                 c.for_display);
              stand_in::display_writes_done();
              for (size_t k = 0; k < out.size(); ++k) {
                int64_t at = static_cast<int64_t>(k) - shift;
                int64_t row = at >= 0 ? at / static_cast<int64_t>(pitch) : -1;
                int64_t column = at >= 0 ? at % static_cast<int64_t>(pitch) : -1;
                bool inside = row >= 0 && row < c.factor && column >= 0 &&
                              column < static_cast<int64_t>(x1 - x0) * c.factor;
                if (!inside) {
                  ASSERT_EQ(out[k], untouched) << "word " << k << " is outside the blocks";
                  continue;
                }
                int x = x0 + static_cast<int>(column / c.factor);
                ASSERT_TRUE(word_is(out[k], g.colour(x, 1), c.order))
                    << "pixel " << x << " block row " << row << ": " << std::hex << out[k]
                    << " for colour " << g.colour(x, 1);
              }
            }
          }
        }
      }
    }
  }
  // Where the machine has the wide lookups they take every whole group of 64, so the pixels
  // above were theirs.
  if (stand_in::wide_lookups_available()) {
    Generated g = generated::picture(rng, 200, 1, Form::indices);
    stand_in::IndexWords words;
    stand_in::index_words(g.shown(), WordOrder::xrgb, &words);
    std::vector<uint32_t> out(200);
    EXPECT_EQ(
        stand_in::put_indices_wide(words.planes, g.indices.data(), 200, out.data(), 200, 1, false),
        192);
  }
}

// ---- what changed between frames ---------------------------------------------------------------

// A host keeping its words up to date from the changes alone must always hold the whole
// picture; every pixel whose colour changed must be in a span; a frame the same as the last
// hands over nothing.
TEST(PresentPaths, KeptPixelsFollowEveryFrameAndOnlyChangesAreHandedOver) {
  std::mt19937 rng(23);
  for (WordOrder order : {WordOrder::xrgb, WordOrder::rgba}) {
    PictureChanges changes;
    std::vector<uint32_t> kept;
    Generated now = generated::picture(rng, 70, 9, Form::indices);
    Generated before;  // empty: nothing was shown
    bool everything_new = true;

    // What each step does to the picture.
    enum Step { same, some_pixels, one_block, one_colour, same_colour, new_size, values, forget };
    const Step steps[] = {same,        some_pixels, same, one_block,   one_colour, same,
                          same_colour, new_size,    same, some_pixels, values,     same,
                          one_block,   forget,      same, some_pixels};
    int frame = 0;
    for (Step step : steps) {
      SCOPED_TRACE("frame " + std::to_string(frame++) + ", step " +
                   std::to_string(static_cast<int>(step)));
      switch (step) {
        case same:
          break;
        case some_pixels:
          for (int k = 0; k < 5; ++k)
            now.change(rng, static_cast<size_t>(rng() % (static_cast<size_t>(now.width) *
                                                         static_cast<size_t>(now.height))));
          break;
        case one_block:
          now.change(rng, 31, 2, 45, 5);
          break;
        case one_colour:
          now.colours[now.indices[7]] ^= 0x010000;  // a colour in use, so the screen changes
          break;
        case same_colour:
          break;
        case new_size:
          now = generated::picture(rng, 33, 14, Form::indices);
          everything_new = true;
          break;
        case values:
          now = generated::picture(rng, 33, 14, Form::five_six_five);
          everything_new = true;
          break;
        case forget:
          changes.forget();
          everything_new = true;
          break;
      }
      ShownPicture p = now.shown();
      changes.update(p);
      stand_in::PixelRect rect = stand_in::refresh_pixels(p, changes, order, &kept);

      // The kept words are the whole picture.
      ASSERT_EQ(kept.size(), static_cast<size_t>(now.width) * static_cast<size_t>(now.height));
      for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x)
          ASSERT_TRUE(
              word_is(kept[static_cast<size_t>(y * now.width + x)], now.colour(x, y), order))
              << "at " << x << "," << y;

      // Which pixels changed, pixel by pixel.
      std::vector<bool> changed(static_cast<size_t>(now.width) * static_cast<size_t>(now.height),
                                false);
      bool any = false;
      for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
          size_t i = static_cast<size_t>(y * now.width + x);
          bool differs = everything_new || now.colour(x, y) != before.colour(x, y) ||
                         (now.form == Form::indices && now.indices[i] != before.indices[i]);
          changed[i] = differs;
          any = any || differs;
        }
      EXPECT_EQ(changes.any(), any);
      if (!any) {
        EXPECT_TRUE(changes.spans().empty());
        EXPECT_EQ(rect.w * rect.h, 0);
      }

      // The spans: in order, apart, inside the picture; every changed pixel in one of them and
      // in the rectangle returned.
      std::vector<bool> covered(changed.size(), false);
      int last_y = -1, last_x1 = -1;
      for (const PictureChanges::Span& s : changes.spans()) {
        ASSERT_GE(s.y, 0);
        ASSERT_LT(s.y, now.height);
        ASSERT_LT(s.x0, s.x1);
        ASSERT_GE(s.x0, 0);
        ASSERT_LE(s.x1, now.width);
        ASSERT_TRUE(s.y > last_y || s.x0 > last_x1) << "spans out of order or touching";
        last_y = s.y;
        last_x1 = s.x1;
        for (int x = s.x0; x < s.x1; ++x) covered[static_cast<size_t>(s.y * now.width + x)] = true;
      }
      for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
          if (!changed[static_cast<size_t>(y * now.width + x)]) continue;
          ASSERT_TRUE(covered[static_cast<size_t>(y * now.width + x)])
              << "changed at " << x << "," << y;
          ASSERT_TRUE(x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h)
              << "changed at " << x << "," << y << " outside the rectangle";
        }

      // Bands of 4 rows: each inside its band, and together covering every span.
      std::vector<stand_in::PixelRect> bands;
      changes.bands(4, &bands);
      for (const PictureChanges::Span& s : changes.spans()) {
        bool in_one = false;
        for (const stand_in::PixelRect& b : bands)
          in_one = in_one || (s.y >= b.y && s.y < b.y + b.h && s.x0 >= b.x && s.x1 <= b.x + b.w);
        ASSERT_TRUE(in_one) << "span of row " << s.y << " in no band";
      }
      for (const stand_in::PixelRect& b : bands) EXPECT_EQ(b.y / 4, (b.y + b.h - 1) / 4);

      before = now;
      everything_new = false;
    }
  }
}

}  // namespace
