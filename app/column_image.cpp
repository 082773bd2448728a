// The column-laid copy of the wall image, for the faces drawn behind the cover, kept from frame
// to frame together with the image it was made from: comparing costs far less than making it
// again. Only images small enough that making the copy costs less than it saves are copied.
#include "app/column_image.h"

#include <cstddef>
#include <cstring>

namespace {

enum { COLUMNS_IMAGE_BYTES = 65536 };
// The slack lets a block of rows load 128 bytes from anywhere in the last column.
unsigned char columns_copy[COLUMNS_IMAGE_BYTES + 128];
unsigned char columns_original[COLUMNS_IMAGE_BYTES];
const unsigned char* columns_source = nullptr;
int64_t columns_width = 0, columns_height = 0;
bool columns_checked = false;  // against the image, this frame

}  // namespace

const unsigned char* image_by_columns(const unsigned char* pixels, int64_t a, int64_t b) {
  if (a * b > COLUMNS_IMAGE_BYTES) return nullptr;
  const bool same = pixels == columns_source && a == columns_width && b == columns_height;
  if (same && columns_checked) return columns_copy;
  const size_t bytes = static_cast<size_t>(a * b);
  if (!same || std::memcmp(columns_original, pixels, bytes) != 0) {
    for (int64_t u = 0; u < a; ++u) {
      unsigned char* out = columns_copy + u * b;
      for (int64_t v = 0; v < b; ++v) out[v] = pixels[v * a + u];
    }
    std::memcpy(columns_original, pixels, bytes);
    columns_source = pixels;
    columns_width = a;
    columns_height = b;
  }
  columns_checked = true;
  return columns_copy;
}

void recheck_image_by_columns() { columns_checked = false; }

#ifdef KORVATH_TESTING
void reset_image_by_columns() {
  columns_source = nullptr;
  columns_width = columns_height = 0;
  columns_checked = false;
}
#endif
