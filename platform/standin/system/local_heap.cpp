// kernel32's local heap over the standard heap (fixed blocks only), and the tick count.
#include <cstdlib>

#include "platform/standin/core/host.h"
#include "platform/windows.h"

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  // A zero-byte request still gives a block of its own, as on the platform.
  if (bytes == 0) bytes = 1;
  return (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
}

HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

DWORD GetTickCount() { return stand_in::host().now_ms(); }
