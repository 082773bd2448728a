// The stand-in's GDI as the rest of the stand-in reaches it: who owns a bare handle, the DIB
// copy every frame takes, and the state each part keeps. The calls themselves are declared in
// platform/windows.h and platform/wing.h. Internal to platform/standin/.
//
// Each part that hands out GDI objects (the palette manager, WinG, the stock objects) keeps
// them in a record of its own and answers for its handles through one GdiOwner; objects.cpp
// asks the owners in turn. Handles come from new_handle_value(), so no two objects, not even
// across resets, ever share a handle and a stale one simply belongs to nobody.
//
// The files, each using only the ones before it: handles.cpp, display_caps.cpp, dib_blit.cpp,
// palette.cpp, wing.cpp, objects.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {

struct GdiOwner {
  bool (*owns)(HGDIOBJ object);
  // Puts the object into the device context; returns what it replaces (null: refused).
  HGDIOBJ (*select)(HDC dc, HGDIOBJ object);
  // Frees the object (stock objects stay); false when it cannot go now.
  bool (*destroy)(HGDIOBJ object);
};

// A handle value never handed out before in this process (handles.cpp). Never a real address,
// never null.
void* new_handle_value();

// Bytes in one row of an 8-bit DIB: rows are padded to a multiple of 4 (dib_blit.cpp).
int64_t dib_stride(int64_t width);

// Copies an 8-bit DIB into a client surface, turning each byte through `table` into desktop
// values (the identity case on the palette desktop, where table[i] equals system entry i, is a
// straight copy). src rows: top_down tells the memory order. dst rectangle is clipped to the
// surface. Scales by integer factor `zoom` (1 or 2).
void blit_8bit(ClientSurface& dst, int dst_x, int dst_y, const uint8_t* bits, int src_width,
               int src_height, bool top_down, const RGBQUAD* table, int zoom);

// ---- the palette manager (palette.cpp) ----------------------------------------------------------

struct LogicalPalette {
  std::vector<PALETTEENTRY> entries;
  // Where each entry landed at the last foreground realization, and whether it took that system
  // entry for itself as a PC_RESERVED entry (then animating it recolours the screen).
  std::vector<int> system_index;
  std::vector<bool> animates;
};

struct PaletteSelection {
  HPALETTE palette = nullptr;
  bool background = false;
};

struct PaletteManager {
  std::map<HGDIOBJ, LogicalPalette> palettes;
  std::map<HDC, PaletteSelection> selected;
  HPALETTE foreground = nullptr;
};
PaletteManager& palette_manager();

extern const GdiOwner palette_owner;

// ---- WinG (wing.cpp) ----------------------------------------------------------------------------

struct WingBitmap {
  int width = 0;
  int height = 0;  // rows
  bool top_down = true;
  int stride = 0;  // bytes per row, a multiple of 4
  std::unique_ptr<uint8_t[]> bits;
  RGBQUAD table[256] = {};
  HDC selected_in = nullptr;
};

struct WingDc {
  HBITMAP bitmap = nullptr;  // null: the stock bitmap it was made with
};

struct WingObjects {
  std::map<HGDIOBJ, WingBitmap> bitmaps;
  std::map<HDC, WingDc> dcs;
};
WingObjects& wing_objects();

extern const GdiOwner wing_bitmap_owner;
// WinG's device contexts: DeleteDC reaches them through these.
bool is_wing_dc(HDC dc);
bool delete_wing_dc(HDC dc);

// ---- the stock objects (objects.cpp) ------------------------------------------------------------

// GetStockObject has only the black brush. Nothing draws with a brush, so a selection is only
// remembered per device context; deleting a stock object does nothing.
std::map<HDC, HGDIOBJ>& selected_brushes();

}  // namespace stand_in
