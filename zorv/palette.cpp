// The palette store and the 16 default colours. The store is the library's own copy of the
// colours, in 16 bits a channel; every change is stored first and then handed to the backend,
// which decides how much of it the display can show.
#include <algorithm>
#include <iterator>

#include "zorv/backend.h"

// The store black, the default colours as zorv.h gives them.
PaletteState palette_state = {};

void load_palette_range(int first, int count, const PaletteEntry* entries) {
  // Only entries that lie in the 256 of the store are stored or uploaded, so that a range
  // running past either end cannot write outside it.
  long long low = std::clamp<long long>(first, 0, 256);
  long long high = std::clamp<long long>(static_cast<long long>(first) + count, low, 256);
  if (entries != nullptr) {
    for (long long i = low; i < high; ++i) {
      const PaletteEntry& e = entries[i - first];
      palette_state.palette_store[i].red = e.red;
      palette_state.palette_store[i].green = e.green;
      palette_state.palette_store[i].blue = e.blue;
    }
  }
  upload_palette_range(static_cast<int>(low), static_cast<int>(high - low));
}

void load_default_colors(const int* table) {
  // The start-up passes default_colors itself: copying onto itself changes nothing.
  int* defaults = palette_state.default_colors;
  if (table != defaults) std::copy(table, table + 16, defaults);
  for (int i = 0; i < 16; ++i) {
    int v = palette_state.default_colors[i];
    // A level n becomes n << 12, so 15 is 61440 and shows as 240.
    palette_state.palette_store[i] = {((v >> 8) & 15) << 12, ((v >> 4) & 15) << 12, (v & 15) << 12};
  }
  load_palette_range(0, 16, palette_state.palette_store);
}
