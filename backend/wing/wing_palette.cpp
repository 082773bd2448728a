// The windowed backend's colour: on a palette display it takes the system palette over while
// the program is active (static colours off, window frames in black and white), keeps a logical
// palette whose entries land index for index on the system palette, changes colours by palette
// animation, and keeps both bitmaps' colour tables equal to that palette, so every blit is the
// identity case. On a 16-bit display the logical palette only fills the colour tables; on a
// 4-bit one the bitmaps take the display's 16 colours once.
#include "backend/wing/wing_state.h"
#include "platform/wing.h"
#include "zorv/backend.h"

namespace {

// A logical palette of the platform's layout with all 256 entries.
struct FullPalette {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);

// The elements switched while the program is active, and the colour each gets meanwhile.
constexpr int system_color_elements[SWITCHED_COLOR_COUNT] = {
    COLOR_ACTIVEBORDER,    COLOR_ACTIVECAPTION, COLOR_APPWORKSPACE,  COLOR_BACKGROUND,
    COLOR_BTNFACE,         COLOR_BTNSHADOW,     COLOR_BTNTEXT,       COLOR_CAPTIONTEXT,
    COLOR_GRAYTEXT,        COLOR_HIGHLIGHT,     COLOR_HIGHLIGHTTEXT, COLOR_INACTIVEBORDER,
    COLOR_INACTIVECAPTION, COLOR_MENU,          COLOR_MENUTEXT,      COLOR_SCROLLBAR,
    COLOR_WINDOW,          COLOR_WINDOWFRAME,   COLOR_WINDOWTEXT};
constexpr COLORREF mono_system_colors[SWITCHED_COLOR_COUNT] = {
    black, white, white, white, white, black, black, black, black, black,
    white, white, white, white, black, white, white, black, black};

RGBQUAD table_entry(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }

// Sets the same colour-table entries of both bitmaps, then selects the work bitmap again.
void set_color_tables(UINT first, UINT count, const RGBQUAD* colors) {
  for (int i = 0; i < 2; ++i) {
    SelectObject(wing.wing_dc, wing.bitmaps[i]);
    WinGSetDIBColorTable(wing.wing_dc, first, count, colors);
  }
  SelectObject(wing.wing_dc, wing.bitmaps[wing.work_index]);
}

FullPalette empty_palette() {
  FullPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = 256;
  return p;
}

}  // namespace

// ---- operations of the backend contract -----------------------------------------------------------

void upload_palette_range(int first, int count) {
  // Entry 0 stays black and entry 255 white: neither is ever animated.
  int start = first, n = count;
  if (first == 0) start = 1, n = count - 1;
  if (start + n == 256) n = n - 1;
  if (!wing.palette_mode || n <= 0) return;
  // The caller keeps the range inside the store; a range that is not is cut to it.
  if (start < 0 || start > 255) return;
  if (n > 256 - start) n = 256 - start;

  HDC dc = GetDC(frame_state.main_window);
  for (int i = start; i < start + n; ++i) {
    const PaletteEntry& c = palette_state.palette_store[i];
    wing.animation_entries[i] =
        PALETTEENTRY{static_cast<BYTE>(c.red >> 8), static_cast<BYTE>(c.green >> 8),
                     static_cast<BYTE>(c.blue >> 8), PC_RESERVED};
  }
  SelectPalette(dc, wing.display_palette, FALSE);
  AnimatePalette(wing.display_palette, static_cast<UINT>(start), static_cast<UINT>(n),
                 &wing.animation_entries[start]);
  ReleaseDC(frame_state.main_window, dc);
  refresh_color_tables();
  InvalidateRect(frame_state.main_window, nullptr, FALSE);
  UpdateWindow(frame_state.main_window);
}

void adopt_system_colors() {
  if (wing.palette_mode || !wing.wing_dc) return;
  PALETTEENTRY system[16] = {};
  HDC dc = GetDC(frame_state.main_window);
  GetSystemPaletteEntries(dc, 0, 16, system);
  ReleaseDC(frame_state.main_window, dc);
  RGBQUAD colors[16];
  for (int i = 0; i < 16; ++i) colors[i] = table_entry(system[i]);
  set_color_tables(0, 16, colors);
}

// ---- internal operations ------------------------------------------------------------------------

void refresh_color_tables() {
  if (!wing.wing_dc) return;
  PALETTEENTRY entries[256] = {};
  GetPaletteEntries(wing.display_palette, 0, 256, entries);
  RGBQUAD colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = table_entry(entries[i]);
  set_color_tables(0, 256, colors);
}

// Realizing 256 black entries that may not collapse onto each other claims every free system
// entry, so the display palette realized next finds them all free and in order.
void clear_system_palette() {
  if (!wing.palette_mode) return;
  FullPalette black_entries = empty_palette();
  for (PALETTEENTRY& e : black_entries.palPalEntry) e = PALETTEENTRY{0, 0, 0, PC_NOCOLLAPSE};
  HDC screen = GetDC(nullptr);
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&black_entries));
  if (palette) {
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    SelectPalette(screen, previous, FALSE);
    DeleteObject(palette);
  }
  ReleaseDC(nullptr, screen);
}

void create_default_palette() {
  if (!wing.palette_mode) return;
  RGBQUAD ramp[256];
  for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{0, 0, static_cast<BYTE>(i), 0};
  if (wing.display_palette) DeleteObject(wing.display_palette);
  wing.display_palette = create_identity_palette(ramp, 256);
}

// A palette whose entries land index for index on the system palette: with static colours the
// first and last NUMCOLORS / 2 entries are the static ones (matched exactly), the rest reserved
// for animation and so given the free entries in order.
HPALETTE create_identity_palette(const RGBQUAD* colors, int count) {
  if (!wing.palette_mode) return nullptr;
  if (count < 0) count = 0;
  if (count > 256) count = 256;
  FullPalette p = empty_palette();
  PALETTEENTRY* e = p.palPalEntry;
  HDC screen = GetDC(nullptr);
  if (GetSystemPaletteUse(screen) == SYSPAL_NOSTATIC) {
    for (int i = 0; i < 256; ++i)
      e[i] = i < count ? PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue,
                                      PC_RESERVED}
                       : PALETTEENTRY{0, 0, 0, PC_RESERVED};
    e[0] = PALETTEENTRY{0, 0, 0, 0};
    e[255] = PALETTEENTRY{255, 255, 255, 0};
  } else {
    int h = GetDeviceCaps(screen, NUMCOLORS) / 2;
    if (h < 0) h = 0;
    GetSystemPaletteEntries(screen, 0, 256, e);
    for (int i = 0; i < 256; ++i) e[i].peFlags = i < h || i >= 256 - h ? 0 : PC_RESERVED;
    for (int i = h; i < count - h; ++i)
      e[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, PC_RESERVED};
  }
  ReleaseDC(nullptr, screen);
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&p));
}

void switch_system_colors(int active) {
  if (wing.palette_mode != 1) return;
  // Deactivation gives back only what an activation saved. This also gives the colours back on
  // a 16-bit display, whose activation saves and switches them as well.
  if (!active && !wing.colors_saved) return;
  HDC screen = GetDC(nullptr);
  if (active) {
    if (GetSystemPaletteUse(screen) == SYSPAL_STATIC) {
      for (int i = 0; i < SWITCHED_COLOR_COUNT; ++i)
        wing.saved_system_colors[i] = GetSysColor(system_color_elements[i]);
      wing.colors_saved = 1;
      SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
      SetSysColors(SWITCHED_COLOR_COUNT, system_color_elements, mono_system_colors);
    }
  } else {
    SetSystemPaletteUse(screen, SYSPAL_STATIC);
    SetSysColors(SWITCHED_COLOR_COUNT, system_color_elements, wing.saved_system_colors);
    wing.colors_saved = 0;
  }
  ReleaseDC(nullptr, screen);
}

LRESULT realize_display_palette() {
  HDC dc = GetDC(frame_state.main_window);
  if (wing.display_palette) SelectPalette(dc, wing.display_palette, FALSE);
  UINT changed = RealizePalette(dc);
  ReleaseDC(frame_state.main_window, dc);
  if (changed) InvalidateRect(frame_state.main_window, nullptr, TRUE);
  return static_cast<LRESULT>(changed);
}
