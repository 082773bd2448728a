// Heap blocks for the library's few allocations (wall image pixels, decoder buffers, screen
// blocks), over the standard allocator.
#include <cstdint>
#include <cstdlib>

#include "zorv/backend.h"

void* heap_get(long long size) {
  if (size < 0 || static_cast<unsigned long long>(size) > SIZE_MAX) return nullptr;
  // A block of 0 bytes is still a block: null means only that the heap is exhausted.
  return std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
}

void heap_release_block(void** variable) {
  if (*variable) std::free(*variable);
  *variable = nullptr;
}
