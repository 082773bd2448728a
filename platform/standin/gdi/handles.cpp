// The handles GDI objects are given (see gdi.h).
#include <cstdint>

#include "platform/standin/gdi/gdi.h"

namespace stand_in {

void* new_handle_value() {
  // Above the 48-bit address space, so a handle can never equal a real pointer the other parts
  // use as a handle (windows, their device contexts). WebAssembly's 32-bit memory stops at
  // 2 GiB here (its growth limit), so there the top 256 MiB is as safe.
  static uintptr_t next = sizeof(uintptr_t) >= 8 ? static_cast<uintptr_t>(uint64_t{0x4B56} << 48)
                                                 : static_cast<uintptr_t>(0xF0000000u);
  next += 16;
  return reinterpret_cast<void*>(next);
}

}  // namespace stand_in
