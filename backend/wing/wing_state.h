// The windowed backend's state record and the palette operations its window procedure calls.
// Internal to backend/wing/: wing_backend.cpp holds the buffers, presents and the window,
// wing_palette.cpp the palettes and the system colours.
#pragma once

#include "platform/windows.h"
#include "zorv/backend.h"

enum { SWITCHED_COLOR_COUNT = 19 };

// The platform's bitmap header followed by a full 8-bit colour table.
struct BitmapFormat {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

struct WingBackend {
  int display_depth;  // bits per pixel x colour planes, read at start-up
  int palette_mode;   // 1: a logical palette of our own
  BitmapFormat bitmap_format;
  HDC wing_dc;
  HBITMAP bitmaps[2];
  unsigned char* bitmap_pixels[2];
  HBITMAP previous_bitmap;  // what the WinG device context held before our first selection
  int display_index;        // the bitmap painted into the window
  int work_index;           // the bitmap drawn into
  unsigned char* shown_address;
  unsigned char* work_address;
  HPALETTE display_palette;
  PALETTEENTRY animation_entries[256];
  COLORREF saved_system_colors[SWITCHED_COLOR_COUNT];
  int colors_saved;  // an activation saved saved_system_colors and no deactivation gave them back
};

extern WingBackend wing;

void switch_system_colors(int active);
void clear_system_palette();
HPALETTE create_identity_palette(const RGBQUAD* colors, int count);
void create_default_palette();
void refresh_color_tables();
// Realizes display_palette on the window (WM_QUERYNEWPALETTE, WM_PALETTECHANGED); returns the
// number of system entries it changed.
LRESULT realize_display_palette();
