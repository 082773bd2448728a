// The stand-in's GDI as the rest of the stand-in reaches it: who owns a bare handle, the DIB
// copy every frame takes, and the parts' resets. The calls themselves are declared in
// platform/windows.h and platform/wing.h. Internal to platform/standin/.
//
// Each part that hands out GDI objects (the palette manager, WinG, the stock objects) keeps
// them in a record of its own and answers for its handles through one GdiOwner; objects.cpp
// asks the owners in turn. Handles come from new_handle_value(), so no two objects, not even
// across resets, ever share a handle and a stale one simply belongs to nobody.
#pragma once

#include <cstdint>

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

// A handle value never handed out before in this process. Never a real address, never null.
void* new_handle_value();

// The owners (defined by the parts that hold the objects).
extern const GdiOwner palette_owner;     // palette.cpp
extern const GdiOwner wing_bitmap_owner; // wing.cpp

// WinG's device contexts (wing.cpp): DeleteDC reaches them through these.
bool is_wing_dc(HDC dc);
bool delete_wing_dc(HDC dc);

// Bytes in one row of an 8-bit DIB: rows are padded to a multiple of 4.
int64_t dib_stride(int64_t width);

// Copies an 8-bit DIB into a client surface, turning each byte through `table` into desktop
// values (the identity case on the palette desktop, where table[i] equals system entry i, is a
// straight copy). src rows: top_down tells the memory order. dst rectangle is clipped to the
// surface. Scales by integer factor `zoom` (1 or 2).
void blit_8bit(ClientSurface& dst, int dst_x, int dst_y, const uint8_t* bits, int src_width,
               int src_height, bool top_down, const RGBQUAD* table, int zoom);

// Each part back to its start (the one reset list in core/ runs these).
void reset_gdi_objects();
void reset_palette_manager();
void reset_wing();

}  // namespace stand_in
