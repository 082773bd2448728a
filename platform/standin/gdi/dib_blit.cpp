// Copying 8-bit device-independent bitmaps onto a window's client surface: the one path every
// frame of the windowed and memory backends takes (WinG blits and SetDIBitsToDevice).
//
// Each blit first turns the colour table into desktop values once; when the table is the
// system palette itself (the identity palette on the palette desktop) the bytes are copied
// as they are, with no per-pixel lookup: a surface of indices takes them row by row with
// memcpy.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

struct ColourMap {
  bool identity = false;
  uint32_t value[256];
};

void make_colour_map(const RGBQUAD* table, ColourMap* map) {
  const Desktop& d = desktop();
  if (palette_device()) {
    map->identity = true;
    for (int i = 0; i < 256 && map->identity; ++i)
      map->identity =
          d.system_palette[i] == Rgb{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
    if (map->identity) return;
  }
  for (int i = 0; i < 256; ++i)
    map->value[i] = desktop_value(i, {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
}

// Source columns [0, width) of `src` to `out`, a row of dst_width pixels, from column dx,
// each `zoom` wide; clipped to the row.
template <typename Pixel>
void copy_row(Pixel* out, int64_t dst_width, int64_t dx, const uint8_t* src, int64_t width,
              const ColourMap& map, int zoom) {
  int64_t begin = std::max<int64_t>(dx, 0);
  int64_t end = std::min<int64_t>(dx + width * zoom, dst_width);
  if (begin >= end) return;
  if (zoom == 1) {
    const uint8_t* in = src + (begin - dx);
    Pixel* o = out + begin;
    int64_t n = end - begin;
    if (map.identity && sizeof(Pixel) == 1)
      std::memcpy(o, in, static_cast<size_t>(n));
    else if (map.identity)
      for (int64_t i = 0; i < n; ++i) o[i] = in[i];
    else
      for (int64_t i = 0; i < n; ++i) o[i] = static_cast<Pixel>(map.value[in[i]]);
    return;
  }
  for (int64_t x = begin; x < end; ++x) {
    uint8_t b = src[(x - dx) / zoom];
    out[x] = map.identity ? b : static_cast<Pixel>(map.value[b]);
  }
}

// Row dy of the surface, in whichever form it holds its pixels.
void copy_row(ClientSurface& dst, int64_t dx, int64_t dy, const uint8_t* src, int64_t width,
              const ColourMap& map, int zoom) {
  if (dy < 0 || dy >= dst.height) return;
  size_t n = static_cast<size_t>(dst.width) * static_cast<size_t>(dst.height),
         at = static_cast<size_t>(dy) * static_cast<size_t>(dst.width);
  if (dst.indices.size() == n)
    copy_row(dst.indices.data() + at, dst.width, dx, src, width, map, zoom);
  else if (dst.values.size() == n)
    copy_row(dst.values.data() + at, dst.width, dx, src, width, map, zoom);
}

}  // namespace

int64_t dib_stride(int64_t width) { return (width + 3) & ~int64_t{3}; }

void blit_8bit(ClientSurface& dst, int dst_x, int dst_y, const uint8_t* bits, int src_width,
               int src_height, bool top_down, const RGBQUAD* table, int zoom) {
  if (!bits || !table || src_width <= 0 || src_height <= 0 || zoom < 1) return;
  size_t n = static_cast<size_t>(dst.width) * static_cast<size_t>(dst.height);
  ColourMap map;
  make_colour_map(table, &map);
  int64_t stride = dib_stride(src_width);
  if (map.identity && zoom == 1 && top_down && dst_x == 0 && dst_y == 0 && src_width == dst.width &&
      src_height == dst.height && stride == src_width && dst.indices.size() == n) {
    // The whole surface from a bitmap of its size: the bytes as they are, in one copy.
    std::memcpy(dst.indices.data(), bits, n);
    return;
  }
  for (int64_t row = 0; row < src_height; ++row) {
    int64_t memory_row = top_down ? row : src_height - 1 - row;
    const uint8_t* src = bits + memory_row * stride;
    for (int z = 0; z < zoom; ++z)
      copy_row(dst, dst_x, static_cast<int64_t>(dst_y) + row * zoom + z, src, src_width, map, zoom);
  }
}

}  // namespace stand_in

using namespace stand_in;

// Only 8-bit uncompressed DIBs with a colour table, which is what the system hands over.
// Source coordinates follow the platform: for a bottom-up DIB, src_y counts from the bottom
// row; the bits hold scan lines start_scan .. start_scan + scan_lines - 1 in memory order.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                      UINT start_scan, UINT scan_lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  count_call("SetDIBitsToDevice");
  ClientSurface* surface = client_surface_of(dc);
  if (!surface || !bits || !info || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 8 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 65536 || h.biHeight < -65536 || h.biHeight > 65536)
    return 0;
  int64_t dib_w = h.biWidth;
  int64_t dib_h = std::abs(static_cast<int64_t>(h.biHeight));
  bool top_down = h.biHeight < 0;
  RGBQUAD table[256] = {};
  size_t used = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
  std::memcpy(table, info->bmiColors, used * sizeof(RGBQUAD));
  ColourMap map;
  make_colour_map(table, &map);

  int64_t stride = dib_stride(dib_w);
  int64_t sx0 = std::max<int64_t>(src_x, 0);
  int64_t sx1 = std::min<int64_t>(static_cast<int64_t>(src_x) + width, dib_w);
  if (sx0 >= sx1) return static_cast<int>(scan_lines);
  for (int64_t r = 0; r < static_cast<int64_t>(height); ++r) {
    // The row of the source rectangle counted from the DIB's top, then in memory order.
    int64_t from_top = top_down ? src_y + r : dib_h - (static_cast<int64_t>(src_y) + height) + r;
    if (from_top < 0 || from_top >= dib_h) continue;
    int64_t memory_row = top_down ? from_top : dib_h - 1 - from_top;
    if (memory_row < start_scan || memory_row >= static_cast<int64_t>(start_scan) + scan_lines)
      continue;
    const uint8_t* src = static_cast<const uint8_t*>(bits) + (memory_row - start_scan) * stride;
    copy_row(*surface, x + (sx0 - src_x), y + r, src + sx0, sx1 - sx0, map, 1);
  }
  return static_cast<int>(scan_lines);
}
