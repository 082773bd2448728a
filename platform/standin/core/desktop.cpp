// The simulated display: its palette and system colours, how colours become the values it
// holds and back, and how a window's client surface holds them.
//
// The desktop holds plain values (palette indices, 5-6-5 or 0xRRGGBB), so a palette change on
// the 8-bit palette desktop recolours what is already shown, as on the real display.
#include <algorithm>
#include <cstring>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"

namespace stand_in {

namespace {

// Colours are turned into the numbers pixels are stored as, and back, by one of three rules: an
// index into the system palette, an index into the fixed sixteen colours, or a direct colour
// value. Both directions test palette_device() before the depth, so exclusive mode uses the
// palette at any depth. One desktop object holds the settings, the palette and the system colours,
// and it starts itself on first use. A client surface fills one of two arrays, indices or values,
// by the same test, and has to be matched again when the kind of desktop changes.
constexpr Rgb static_low[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                {192, 220, 192}, {166, 202, 240}};
constexpr Rgb static_high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                 {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                 {0, 255, 255},   {255, 255, 255}};
constexpr Rgb sixteen_colours[16] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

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
  // Entry 0 is read before the loop, so count must be at least 1.
  int best = 0, best_distance = colour_distance(entries[0], c);
  for (int i = 1; i < count && best_distance != 0; ++i) {
    int d = colour_distance(entries[i], c);
    // The strict comparison keeps the lower index on a tie.
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

struct DesktopSlot {
  Desktop desktop;
  bool started = false;
};

DesktopSlot& slot() {
  static DesktopSlot s;
  return s;
}

}  // namespace

// The sum of squared channel differences, with no root taken because only the order matters. Grey
// 192, 192, 192 against 192, 220, 192 gives 28 * 28 = 784.
int colour_distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

Desktop& desktop() {
  DesktopSlot& s = slot();
  // start_desktop() sets the started flag before it calls reset_system_palette(), which comes back
  // through here. Without that order the two would call each other without end.
  if (!s.started) start_desktop(settings_from_environment());
  return s.desktop;
}

void start_desktop(const DesktopSettings& settings) {
  DesktopSlot& s = slot();
  s.started = true;
  s.desktop = Desktop{};
  s.desktop.settings = settings;
  std::memcpy(s.desktop.sys_colors, default_sys_colors, sizeof default_sys_colors);
  reset_system_palette();
}

// An 8-bit desktop without a hardware palette is no palette device: its pixels hold packed
// colours, as at the default depths.
bool palette_device() {
  const Desktop& d = desktop();
  return d.exclusive || (d.settings.depth == 8 && d.settings.hardware_palette);
}

// With the static colours in use, 20 is the ten low and ten high entries; under SYSPAL_NOSTATIC
// only black and white stay fixed, hence 2. Every desktop that is neither a palette device nor
// 4-bit reports -1.
int desktop_num_colors() {
  const Desktop& d = desktop();
  if (palette_device()) return d.palette_use == SYSPAL_NOSTATIC ? 2 : 20;
  if (d.settings.depth == 4) return 16;
  return -1;
}

// This only rewrites the table; the host hears of a change through system_palette_changed().
// Entries not set below stay black.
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
      // The high ten fill 246 to 255, which leaves 10 to 245 black.
      d.system_palette[246 + i] = static_high[i];
    }
  }
}

void system_palette_changed() { host().palette_changed(); }

uint32_t desktop_value(int index, Rgb colour) {
  const Desktop& d = desktop();
  if (palette_device()) {
    // The index is a hint, kept only if its entry holds exactly this colour. After a reset, black
    // with index 50 stays 50, while the search would give 0; the two would part once entry 50 is
    // changed. An index outside 0 to 255 falls through to the search.
    if (index >= 0 && index < 256 && d.system_palette[index] == colour)
      return static_cast<uint32_t>(index);
    return static_cast<uint32_t>(nearest(d.system_palette, 256, colour));
  }
  switch (d.settings.depth) {
    case 4:
      return static_cast<uint32_t>(nearest(sixteen_colours, 16, colour));
    case 16:
      // Red 255, green 128, blue 0 becomes 31 << 11 | 32 << 5 | 0 = 0xFC00.
      return static_cast<uint32_t>(colour.r >> 3) << 11 |
             static_cast<uint32_t>(colour.g >> 2) << 5 | static_cast<uint32_t>(colour.b >> 3);
    default:
      return packed(colour);
  }
}

Rgb desktop_colour(uint32_t value) {
  const Desktop& d = desktop();
  // The mask keeps any value inside the 256 entries.
  if (palette_device()) return d.system_palette[value & 0xFF];
  if (d.settings.depth == 4) return sixteen_colours[value & 0xF];
  uint32_t c = value_colour(value, d.settings.depth == 16);
  return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

bool indexed_desktop() { return palette_device() || desktop().settings.depth == 4; }

void clear_surface(ClientSurface& surface, int width, int height) {
  surface.width = width;
  surface.height = height;
  // Negative sizes are raised to 0 before the cast, which would otherwise turn them into huge
  // counts.
  size_t n = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  // Black is value 0 on every desktop.
  if (indexed_desktop()) {
    surface.indices.assign(n, 0);
    surface.values.clear();
  } else {
    surface.values.assign(n, 0);
    surface.indices.clear();
  }
}

// Carries the stored numbers over to the other array unchanged, with no colour conversion. The old
// array is cleared because surface_value() looks at indices first.
void match_desktop(ClientSurface& surface) {
  if (indexed_desktop() && surface.indices.empty() && !surface.values.empty()) {
    surface.indices.assign(surface.values.begin(), surface.values.end());
    surface.values.clear();
  } else if (!indexed_desktop() && surface.values.empty() && !surface.indices.empty()) {
    surface.values.assign(surface.indices.begin(), surface.indices.end());
    surface.indices.clear();
  }
}

uint32_t surface_value(const ClientSurface& surface, size_t i) {
  if (i < surface.indices.size()) return surface.indices[i];
  // A position past the end, or an empty surface, reads as 0.
  return i < surface.values.size() ? surface.values[i] : 0;
}

}  // namespace stand_in
