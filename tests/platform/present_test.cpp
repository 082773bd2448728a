// The picture's way from a bitmap to what the hosts show, against plain references written
// from the desktop model's rules (how a colour becomes a desktop value at each depth, and
// what colour and bytes each value shows), on generated pictures and palettes: the blit onto
// the window and the picture a capture takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/user/user.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

using stand_in::DesktopSettings;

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
  return uint32_t(best);
}

struct Model {
  int depth = 8;
  bool palette = true;  // the 8-bit desktop has a hardware palette
  Colour system[256];   // the palette desktop's system palette

  bool indexed() const { return (depth == 8 && palette) || depth == 4; }

  // What the desktop holds for colour c drawn as index i.
  uint32_t value(int i, Colour c) const {
    if (depth == 8 && palette) {
      if (system[i] == c) return uint32_t(i);
      for (int j = 0; j < 256; ++j)
        if (system[j] == c) return uint32_t(j);
      return nearest_of(system, 256, c);
    }
    if (depth == 4) return nearest_of(sixteen, 16, c);
    if (depth == 16) return uint32_t(c.r / 8) << 11 | uint32_t(c.g / 4) << 5 | uint32_t(c.b / 8);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  }

  // The colour a value shows, as 0xRRGGBB.
  uint32_t shown(uint32_t v) const {
    Colour c;
    if (depth == 8 && palette) {
      c = system[v];
    } else if (depth == 4) {
      c = sixteen[v];
    } else if (depth == 16) {
      // Five and six bits widened to eight by repeating their top bits.
      int r = int(v >> 11), g = int(v >> 5 & 63), b = int(v & 31);
      c = {r * 8 + r / 4, g * 4 + g / 16, b * 8 + b / 4};
    } else {
      return v;
    }
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  }

  // The displayed bytes of a value.
  void bytes(uint32_t v, std::vector<uint8_t>* out) const {
    if (indexed()) {
      out->push_back(uint8_t(v));
    } else if (depth == 16) {
      out->push_back(uint8_t(v & 0xFF));
      out->push_back(uint8_t(v >> 8));
    } else {
      out->push_back(uint8_t(v >> 16));
      out->push_back(uint8_t(v >> 8 & 0xFF));
      out->push_back(uint8_t(v & 0xFF));
    }
  }
};

Colour random_colour(std::mt19937& rng) {
  // Few levels, so that exact matches and equal distances happen.
  auto level = [&] { return int(rng() % 6) * 51; };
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

const BlitCase blits[] = {{40, 24, 1, true, true},   {40, 24, 1, true, false},
                          {40, 24, 1, false, true},  {37, 11, 1, true, false},
                          {37, 11, 1, false, true},  {13, 9, 2, true, true},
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
        stand_in::desktop().system_palette[i] = {uint8_t(model.system[i].r),
                                                 uint8_t(model.system[i].g),
                                                 uint8_t(model.system[i].b)};
      }
      // The table: the system palette itself, or its entries at their own index, at another
      // index, and colours of its own.
      RGBQUAD table[256];
      Colour colours[256];
      for (int i = 0; i < 256; ++i) {
        int kind = c.identity ? 0 : int(rng() % 3);
        colours[i] = kind == 0   ? model.system[i]
                     : kind == 1 ? model.system[rng() % 256]
                                 : random_colour(rng);
        table[i] = {uint8_t(colours[i].b), uint8_t(colours[i].g), uint8_t(colours[i].r), 0};
      }
      int stride = (c.width + 3) / 4 * 4;
      std::vector<uint8_t> bits(size_t(stride) * size_t(c.height));
      for (uint8_t& b : bits) b = uint8_t(rng());

      stand_in::blit_8bit(*surface, 0, 0, bits.data(), c.width, c.height, c.top_down, table,
                          c.zoom);
      stand_in::Picture picture;
      stand_in::take_picture(&picture);

      ASSERT_EQ(picture.width, w);
      ASSERT_EQ(picture.height, h);
      ASSERT_EQ(picture.rgb.size(), size_t(w) * size_t(h));
      std::vector<uint8_t> raw;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int from_top = y / c.zoom;
          int memory_row = c.top_down ? from_top : c.height - 1 - from_top;
          int index = bits[size_t(memory_row) * size_t(stride) + size_t(x / c.zoom)];
          uint32_t v = model.value(index, colours[index]);
          ASSERT_EQ(picture.rgb[size_t(y) * size_t(w) + size_t(x)], model.shown(v))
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
  for (uint8_t& b : page) b = uint8_t(rng());
  uint32_t system[256];
  for (int i = 0; i < 256; ++i) {
    Colour c = random_colour(rng);
    d.system_palette[i] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
    system[i] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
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

}  // namespace
