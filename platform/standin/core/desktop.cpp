// The simulated display: its palette and system colours, how colours become the values it
// holds and back, and the picture it shows now (for hosts and captures).
//
// The desktop holds plain values (palette indices, 5-6-5 or 0xRRGGBB), so a palette change on
// the 8-bit palette desktop recolours what is already shown, as on the real display.
#include <cstring>

#include "platform/standin/core/core.h"
#include "platform/standin/host/host.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

constexpr Rgb static_low[10] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                {192, 220, 192}, {166, 202, 240}};
constexpr Rgb static_high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                 {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                 {0, 255, 255},   {255, 255, 255}};
constexpr Rgb sixteen_colours[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// A standard light desktop scheme, in COLOR_* order.
constexpr COLORREF default_sys_colors[COLOR_SYSTEM_COUNT] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255)};

// The first entry of least distance: an exact match wins, and the lowest one among equals.
int nearest(const Rgb* entries, int count, Rgb c) {
  int best = 0, best_distance = colour_distance(entries[0], c);
  for (int i = 1; i < count && best_distance != 0; ++i) {
    int d = colour_distance(entries[i], c);
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

uint32_t pack(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

struct DesktopSlot {
  Desktop desktop;
  bool started = false;
};

DesktopSlot& slot() {
  static DesktopSlot s;
  return s;
}

}  // namespace

int colour_distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

Desktop& desktop() {
  DesktopSlot& s = slot();
  if (!s.started) reset_desktop(settings_from_environment());
  return s.desktop;
}

void reset_desktop(const DesktopSettings& settings) {
  DesktopSlot& s = slot();
  s.started = true;
  s.desktop = Desktop{};
  s.desktop.settings = settings;
  std::memcpy(s.desktop.sys_colors, default_sys_colors, sizeof default_sys_colors);
  reset_system_palette();
}

bool palette_device() {
  const Desktop& d = desktop();
  return d.exclusive || (d.settings.depth == 8 && d.settings.hardware_palette);
}

int desktop_num_colors() {
  const Desktop& d = desktop();
  if (palette_device()) return d.palette_use == SYSPAL_NOSTATIC ? 2 : 20;
  if (d.settings.depth == 4) return 16;
  return -1;
}

void reset_system_palette() {
  Desktop& d = desktop();
  for (Rgb& e : d.system_palette) e = {0, 0, 0};
  if (d.settings.depth == 4 && !d.exclusive) {
    for (int i = 0; i < 16; ++i) d.system_palette[i] = sixteen_colours[i];
  } else if (d.palette_use == SYSPAL_NOSTATIC) {
    d.system_palette[255] = {255, 255, 255};
  } else {
    for (int i = 0; i < 10; ++i) {
      d.system_palette[i] = static_low[i];
      d.system_palette[246 + i] = static_high[i];
    }
  }
}

void system_palette_changed() { host().palette_changed(); }

uint32_t desktop_value(int index, Rgb colour) {
  const Desktop& d = desktop();
  if (palette_device()) {
    if (index >= 0 && index < 256 && d.system_palette[index] == colour) return uint32_t(index);
    return uint32_t(nearest(d.system_palette, 256, colour));
  }
  switch (d.settings.depth) {
    case 4:
      return uint32_t(nearest(sixteen_colours, 16, colour));
    case 16:
      return uint32_t(colour.r >> 3) << 11 | uint32_t(colour.g >> 2) << 5 | uint32_t(colour.b >> 3);
    default:
      return pack(colour);
  }
}

Rgb desktop_colour(uint32_t value) {
  const Desktop& d = desktop();
  if (palette_device()) return d.system_palette[value & 0xFF];
  switch (d.settings.depth) {
    case 4:
      return sixteen_colours[value & 0xF];
    case 16: {
      uint32_t r = value >> 11 & 31, g = value >> 5 & 63, b = value & 31;
      return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)};
    }
    default:
      return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  }
}

Picture desktop_picture() {
  Picture p;
  const Desktop& d = desktop();
  if (d.exclusive) {
    p.width = d.mode_width;
    p.height = d.mode_height;
    size_t n = size_t(p.width) * size_t(p.height);
    p.raw.assign(n, 0);
    if (d.exclusive_page) std::memcpy(p.raw.data(), d.exclusive_page, n);
    p.rgb.resize(n);
    for (size_t i = 0; i < n; ++i) p.rgb[i] = pack(d.system_palette[p.raw[i]]);
    return p;
  }
  Window* w = find_window(main_window());
  if (!w) return p;
  p.width = w->surface.width;
  p.height = w->surface.height;
  const std::vector<uint32_t>& px = w->surface.pixels;
  p.rgb.resize(px.size());
  // Displayed bytes: indices where the desktop has them, else the value's own bytes.
  bool indexed = palette_device() || d.settings.depth == 4;
  if (indexed) {
    uint32_t colour_of[256];
    for (uint32_t v = 0; v < 256; ++v) colour_of[v] = pack(desktop_colour(v));
    p.raw.resize(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
      p.rgb[i] = colour_of[px[i] & 0xFF];
      p.raw[i] = uint8_t(px[i]);
    }
    return p;
  }
  for (size_t i = 0; i < px.size(); ++i) p.rgb[i] = pack(desktop_colour(px[i]));
  if (d.settings.depth == 16) {
    p.raw.resize(px.size() * 2);
    for (size_t i = 0; i < px.size(); ++i) {
      p.raw[2 * i] = uint8_t(px[i]);
      p.raw[2 * i + 1] = uint8_t(px[i] >> 8);
    }
  } else {
    p.raw.resize(px.size() * 3);
    for (size_t i = 0; i < px.size(); ++i) {
      p.raw[3 * i] = uint8_t(p.rgb[i] >> 16);
      p.raw[3 * i + 1] = uint8_t(p.rgb[i] >> 8);
      p.raw[3 * i + 2] = uint8_t(p.rgb[i]);
    }
  }
  return p;
}

void frame_shown() {
  ++observations().frames_shown;
  picture_reached_display();
  host().show_frame();
}

}  // namespace stand_in
