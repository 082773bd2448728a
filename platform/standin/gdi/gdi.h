// GDI objects of the stand-in: how SelectObject and DeleteObject find the part that owns a bare
// handle. Internal to platform/.
//
// Each part that hands out GDI objects (the palette manager, WinG, the stock objects) keeps
// them in a record of its own and answers for its handles through one GdiOwner; gdi_objects.cpp
// asks the owners in turn. Handles come from new_handle_value(), so no two objects, not even
// across resets, ever share a handle and a stale one simply belongs to nobody.
#pragma once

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
extern const GdiOwner palette_owner;     // gdi_palette.cpp
extern const GdiOwner wing_bitmap_owner; // wing.cpp

// WinG's device contexts (wing.cpp): DeleteDC reaches them through these.
bool is_wing_dc(HDC dc);
bool delete_wing_dc(HDC dc);

}  // namespace stand_in
