// SelectObject, DeleteObject and DeleteDC: the GDI calls that take a bare handle and pass it to
// the part of the stand-in that owns it (see gdi_objects.h).
#include <cstdint>

#include "platform/desktop.h"
#include "platform/gdi_objects.h"

namespace stand_in {

namespace {

// Every owner of GDI objects, asked in turn.
const GdiOwner* const owners[] = {&palette_owner, &wing_bitmap_owner};

const GdiOwner* owner_of(HGDIOBJ object) {
  if (!object) return nullptr;
  for (const GdiOwner* owner : owners)
    if (owner->owns(object)) return owner;
  return nullptr;
}

}  // namespace

void* new_handle_value() {
  // Above the 48-bit address space, so a handle can never equal a real pointer the other parts
  // use as a handle (windows, their device contexts).
  static uintptr_t next = uintptr_t{0x4B56} << 48;
  next += 16;
  return reinterpret_cast<void*>(next);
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
