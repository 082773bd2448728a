// SelectObject, DeleteObject and DeleteDC: the GDI calls that take a bare handle and pass it to
// the part of the stand-in that owns it (see gdi.h).
#include <map>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"

namespace stand_in {

namespace {

bool stock_owns(HGDIOBJ object) { return object == GetStockObject(BLACK_BRUSH); }

HGDIOBJ stock_select(HDC dc, HGDIOBJ object) {
  auto& brushes = selected_brushes();
  auto it = brushes.find(dc);
  // Before any selection a context holds the stock brush too.
  HGDIOBJ previous = it == brushes.end() ? GetStockObject(BLACK_BRUSH) : it->second;
  brushes[dc] = object;
  return previous;
}

bool stock_destroy(HGDIOBJ) { return true; }

const GdiOwner stock_owner = {stock_owns, stock_select, stock_destroy};

// Every owner of GDI objects, asked in turn.
const GdiOwner* const owners[] = {&palette_owner, &wing_bitmap_owner, &stock_owner};

const GdiOwner* owner_of(HGDIOBJ object) {
  if (!object) return nullptr;
  for (const GdiOwner* owner : owners)
    if (owner->owns(object)) return owner;
  return nullptr;
}

}  // namespace

std::map<HDC, HGDIOBJ>& selected_brushes() {
  static std::map<HDC, HGDIOBJ> brushes;
  return brushes;
}

}  // namespace stand_in

using namespace stand_in;

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  count_call("SelectObject");
  const GdiOwner* owner = owner_of(object);
  return owner && dc ? owner->select(dc, object) : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  count_call("DeleteObject");
  const GdiOwner* owner = owner_of(object);
  return owner && owner->destroy(object) ? TRUE : FALSE;
}

BOOL DeleteDC(HDC dc) {
  count_call("DeleteDC");
  // Only the device contexts the program made itself can be deleted; window and screen
  // contexts are given back with ReleaseDC.
  return delete_wing_dc(dc) ? TRUE : FALSE;
}
