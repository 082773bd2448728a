// WinG: off-screen 8-bit bitmaps whose pixels the program writes directly, the device context
// that holds them, and their copy into a window's device context.
//
// A blit hands the bitmap's rows and colour table to blit_8bit, which turns each byte into the
// desktop's value; a copy of the whole bitmap at zoom 1 or 2 goes there as it is (the case of
// every frame), anything else is first cut or scaled into a temporary top-down picture.
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/user/user.h"
#include "platform/wing.h"

namespace stand_in {

WingObjects& wing_objects() {
  static WingObjects w;
  return w;
}

namespace {

// Larger bitmaps than this are refused rather than allocated.
constexpr int MAX_SIDE = 8192;

// The one-pixel bitmap every WinG device context holds before the program selects its own.
HBITMAP stock_bitmap() {
  static HBITMAP handle = static_cast<HBITMAP>(new_handle_value());
  return handle;
}

WingBitmap* find_bitmap(HGDIOBJ handle) {
  auto& bitmaps = wing_objects().bitmaps;
  auto it = bitmaps.find(handle);
  return it == bitmaps.end() ? nullptr : &it->second;
}

WingDc* find_dc(HDC dc) {
  auto& dcs = wing_objects().dcs;
  auto it = dcs.find(dc);
  return it == dcs.end() ? nullptr : &it->second;
}

WingBitmap* selected_bitmap(HDC dc) {
  WingDc* d = find_dc(dc);
  return d ? find_bitmap(d->bitmap) : nullptr;
}

const uint8_t* row_of(const WingBitmap& b, int y) {
  int memory_row = b.top_down ? y : b.height - 1 - y;
  return b.bits.get() + static_cast<size_t>(memory_row) * static_cast<size_t>(b.stride);
}

bool bitmap_owns(HGDIOBJ object) {
  return object && (object == stock_bitmap() || find_bitmap(object));
}

HGDIOBJ bitmap_select(HDC dc, HGDIOBJ object) {
  WingDc* d = find_dc(dc);
  if (!d) return nullptr;  // WinG bitmaps go only into WinG device contexts
  WingBitmap* b = find_bitmap(object);
  if (b && b->selected_in && b->selected_in != dc) return nullptr;  // one context at a time
  HBITMAP previous = d->bitmap ? d->bitmap : stock_bitmap();
  if (WingBitmap* old = find_bitmap(d->bitmap)) old->selected_in = nullptr;
  d->bitmap = b ? static_cast<HBITMAP>(object) : nullptr;
  if (b) b->selected_in = dc;
  return previous;
}

bool bitmap_destroy(HGDIOBJ object) {
  if (object == stock_bitmap()) return true;
  WingBitmap* b = find_bitmap(object);
  // As on the platform, a bitmap still selected into a device context is not deleted.
  if (!b || b->selected_in) return false;
  wing_objects().bitmaps.erase(object);
  return true;
}

size_t stride_of(int width) { return static_cast<size_t>(dib_stride(width)); }

// Copies the bitmap's rectangle into a top-down picture of w x h with rows padded as in a
// bitmap (what lies outside the bitmap is 0).
std::vector<uint8_t> cut(const WingBitmap& b, int sx, int sy, int w, int h) {
  std::vector<uint8_t> out(stride_of(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    int by = sy + y;
    if (by < 0 || by >= b.height) continue;
    const uint8_t* row = row_of(b, by);
    for (int x = 0; x < w; ++x) {
      int bx = sx + x;
      if (bx >= 0 && bx < b.width)
        out[static_cast<size_t>(y) * stride_of(w) + static_cast<size_t>(x)] = row[bx];
    }
  }
  return out;
}

// Nearest-pixel scaling of a sw x sh rectangle of the bitmap to w x h.
std::vector<uint8_t> scale(const WingBitmap& b, int sx, int sy, int sw, int sh, int w, int h) {
  std::vector<uint8_t> source = cut(b, sx, sy, sw, sh);
  std::vector<uint8_t> out(stride_of(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    size_t from_y = static_cast<size_t>(static_cast<int64_t>(y) * sh / h);
    for (int x = 0; x < w; ++x) {
      size_t from_x = static_cast<size_t>(static_cast<int64_t>(x) * sw / w);
      out[static_cast<size_t>(y) * stride_of(w) + static_cast<size_t>(x)] =
          source[from_y * stride_of(sw) + from_x];
    }
  }
  return out;
}

BOOL blit(const char* name, HDC destination, int x, int y, int w, int h, HDC source, int sx, int sy,
          int sw, int sh) {
  HRESULT code;
  if (injected(name, &code)) return FALSE;
  WingBitmap* b = selected_bitmap(source);
  ClientSurface* surface = client_surface_of(destination);
  if (!b || !surface || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  if (w > MAX_SIDE || h > MAX_SIDE || sw > MAX_SIDE || sh > MAX_SIDE) return FALSE;
  bool whole = sx == 0 && sy == 0 && sw == b->width && sh == b->height;
  int zoom = w == sw && h == sh ? 1 : w == 2 * sw && h == 2 * sh ? 2 : 0;
  if (whole && zoom) {
    blit_8bit(*surface, x, y, b->bits.get(), b->width, b->height, b->top_down, b->table, zoom);
  } else if (zoom) {
    std::vector<uint8_t> part = cut(*b, sx, sy, sw, sh);
    blit_8bit(*surface, x, y, part.data(), sw, sh, true, b->table, zoom);
  } else {
    std::vector<uint8_t> scaled = scale(*b, sx, sy, sw, sh, w, h);
    blit_8bit(*surface, x, y, scaled.data(), w, h, true, b->table, 1);
  }
  return TRUE;
}

}  // namespace

const GdiOwner wing_bitmap_owner = {bitmap_owns, bitmap_select, bitmap_destroy};

bool is_wing_dc(HDC dc) { return dc && find_dc(dc); }

bool delete_wing_dc(HDC dc) {
  WingDc* d = find_dc(dc);
  if (!d) return false;
  if (WingBitmap* b = find_bitmap(d->bitmap)) b->selected_in = nullptr;
  wing_objects().dcs.erase(dc);
  return true;
}

}  // namespace stand_in

using namespace stand_in;

BOOL WinGRecommendDIBFormat(BITMAPINFO* format) {
  HRESULT code;
  if (injected("WinGRecommendDIBFormat", &code) || !format) return FALSE;
  BITMAPINFOHEADER& h = format->bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = 640;
  h.biHeight = desktop().settings.dib_orientation < 0 ? -1 : 1;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  return TRUE;
}

HDC WinGCreateDC() {
  HRESULT code;
  if (injected("WinGCreateDC", &code)) return nullptr;
  HDC dc = static_cast<HDC>(new_handle_value());
  wing_objects().dcs[dc] = WingDc{};
  return dc;
}

HBITMAP WinGCreateBitmap(HDC wing_dc, const BITMAPINFO* format, void** bits) {
  count_call("WinGCreateBitmap");
  if (bits) *bits = nullptr;
  HRESULT code;
  if (fault_due("WinGCreateBitmap", &code) || !is_wing_dc(wing_dc) || !format) return nullptr;
  const BITMAPINFOHEADER& h = format->bmiHeader;
  int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biBitCount != 8 || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biWidth > MAX_SIDE || rows == 0 || rows > MAX_SIDE)
    return nullptr;
  WingBitmap b;
  b.width = h.biWidth;
  b.height = rows;
  b.top_down = h.biHeight < 0;
  b.stride = static_cast<int>(dib_stride(b.width));
  b.bits = std::make_unique<uint8_t[]>(static_cast<size_t>(b.stride) * static_cast<size_t>(rows));
  // The colour table follows the header; an 8-bit table has 256 entries unless biClrUsed says
  // fewer.
  UINT colours = h.biClrUsed && h.biClrUsed < 256 ? h.biClrUsed : 256;
  const RGBQUAD* table = format->bmiColors;
  std::memcpy(b.table, table, colours * sizeof(RGBQUAD));
  HBITMAP handle = static_cast<HBITMAP>(new_handle_value());
  WingBitmap& stored = wing_objects().bitmaps[handle] = std::move(b);
  if (bits) *bits = stored.bits.get();
  return handle;
}

UINT WinGSetDIBColorTable(HDC wing_dc, UINT first, UINT count, const RGBQUAD* colors) {
  count_call("WinGSetDIBColorTable");
  WingBitmap* b = selected_bitmap(wing_dc);
  if (!b || !colors || first >= 256) return 0;
  UINT n = count < 256 - first ? count : 256 - first;
  std::memcpy(b->table + first, colors, n * sizeof(RGBQUAD));
  return n;
}

BOOL WinGBitBlt(HDC destination, int x, int y, int width, int height, HDC wing_dc, int source_x,
                int source_y) {
  return blit("WinGBitBlt", destination, x, y, width, height, wing_dc, source_x, source_y, width,
              height);
}

BOOL WinGStretchBlt(HDC destination, int x, int y, int width, int height, HDC wing_dc, int source_x,
                    int source_y, int source_width, int source_height) {
  return blit("WinGStretchBlt", destination, x, y, width, height, wing_dc, source_x, source_y,
              source_width, source_height);
}
