// The WinG calls of platform/wing.h on Windows. No SDK ships WinG, so the calls are resolved
// from wing32.dll at the first use; where the DLL is absent (current Windows does not ship it)
// the same calls are made over DIB sections. Either way the copies into the window are paced.
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32.h"
#include "platform/wing.h"

namespace {

// Routes the WinG calls through one table of function pointers, so the device context, the bitmap
// and the copies come from the same implementation. The first call of any kind fills the table,
// and it then stays fixed for the life of the process. The typedefs give the DLL's exports and the
// local DIB functions the same signatures, so callers cannot tell them apart. Most entry points
// only forward; the two copies first wait for the display.
typedef BOOL(WINAPI* RecommendFn)(BITMAPINFO*);
typedef HDC(WINAPI* CreateDcFn)();
typedef HBITMAP(WINAPI* CreateBitmapFn)(HDC, const BITMAPINFO*, void**);
typedef UINT(WINAPI* SetColorTableFn)(HDC, UINT, UINT, const RGBQUAD*);
typedef BOOL(WINAPI* BitBltFn)(HDC, int, int, int, int, HDC, int, int);
typedef BOOL(WINAPI* StretchBltFn)(HDC, int, int, int, int, HDC, int, int, int, int);

// --- the calls over DIB sections -------------------------------------------------------------

BOOL WINAPI dib_recommend(BITMAPINFO* format) {
  if (format == nullptr) return FALSE;
  BITMAPINFOHEADER& h = format->bmiHeader;
  // Zeroes the fields not set below, such as biSizeImage and biClrUsed. Only the header is
  // written: a colour table behind it keeps its contents.
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = 640;
  h.biHeight = -1;  // DIB sections copy fastest top-down
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  return TRUE;
}

// The new memory context holds a 1 by 1 monochrome bitmap until the caller selects a real one.
HDC WINAPI dib_create_dc() { return CreateCompatibleDC(nullptr); }

HBITMAP WINAPI dib_create_bitmap(HDC dc, const BITMAPINFO* format, void** bits) {
  void* pixels = nullptr;
  // With no file mapping given, the system allocates the pixels, and they go when the bitmap is
  // deleted.
  HBITMAP bitmap = CreateDIBSection(dc, format, DIB_RGB_COLORS, &pixels, nullptr, 0);
  // A failed creation hands back null, not an indeterminate pointer; callers may pass null for
  // bits.
  if (bits != nullptr) *bits = bitmap != nullptr ? pixels : nullptr;
  return bitmap;
}

UINT WINAPI dib_set_color_table(HDC dc, UINT first, UINT count, const RGBQUAD* colors) {
  // Works on the DIB section selected into dc, so select the bitmap first; 0 means no entry was
  // set.
  return SetDIBColorTable(dc, first, count, colors);
}

BOOL WINAPI dib_bit_blt(HDC destination, int x, int y, int width, int height, HDC source,
                        int source_x, int source_y) {
  return BitBlt(destination, x, y, width, height, source, source_x, source_y, SRCCOPY);
}

BOOL WINAPI dib_stretch_blt(HDC destination, int x, int y, int width, int height, HDC source,
                            int source_x, int source_y, int source_width, int source_height) {
  // Whole pixels repeated, never blended: palette indices must stay what they are.
  SetStretchBltMode(destination, COLORONCOLOR);
  return StretchBlt(destination, x, y, width, height, source, source_x, source_y, source_width,
                    source_height, SRCCOPY);
}

struct WingCalls {
  WingImplementation implementation;
  RecommendFn recommend;
  CreateDcFn create_dc;
  CreateBitmapFn create_bitmap;
  SetColorTableFn set_color_table;
  BitBltFn bit_blt;
  StretchBltFn stretch_blt;
};

const WingCalls dib_calls = {WingImplementation::dib_sections,
                             dib_recommend,
                             dib_create_dc,
                             dib_create_bitmap,
                             dib_set_color_table,
                             dib_bit_blt,
                             dib_stretch_blt};

// The match is exact and case-sensitive: "Fallback" still tries the DLL.
bool fallback_forced() {
  const char* value = std::getenv("KORVATH_WING");
  return value != nullptr && std::strcmp(value, "fallback") == 0;
}

// The cast hides a wrong signature from the compiler, so Fn must match the export exactly.
template <typename Fn>
bool resolve(HMODULE dll, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return *out != nullptr;
}

WingCalls load_calls() {
  if (fallback_forced()) return dib_calls;
  // On success the handle is never freed, which keeps the table's pointers valid.
  HMODULE dll = LoadLibraryA("wing32.dll");
  if (dll == nullptr) return dib_calls;
  WingCalls c{};
  c.implementation = WingImplementation::dll;
  // All or nothing: never a mixture of the two.
  if (resolve(dll, "WinGRecommendDIBFormat", &c.recommend) &&
      resolve(dll, "WinGCreateDC", &c.create_dc) &&
      resolve(dll, "WinGCreateBitmap", &c.create_bitmap) &&
      resolve(dll, "WinGSetDIBColorTable", &c.set_color_table) &&
      resolve(dll, "WinGBitBlt", &c.bit_blt) && resolve(dll, "WinGStretchBlt", &c.stretch_blt))
    return c;
  // The search stops at the first missing export; pointers already found would dangle after this,
  // so c is dropped.
  FreeLibrary(dll);
  return dib_calls;
}

const WingCalls& calls() {
  // Initialised once, even with several threads; later changes to the environment have no effect.
  static const WingCalls loaded = load_calls();
  return loaded;
}

}  // namespace

WingImplementation wing_implementation() { return calls().implementation; }

BOOL WinGRecommendDIBFormat(BITMAPINFO* format) { return calls().recommend(format); }

HDC WinGCreateDC() { return calls().create_dc(); }

HBITMAP WinGCreateBitmap(HDC wing_dc, const BITMAPINFO* format, void** bits) {
  return calls().create_bitmap(wing_dc, format, bits);
}

UINT WinGSetDIBColorTable(HDC wing_dc, UINT first, UINT count, const RGBQUAD* colors) {
  return calls().set_color_table(wing_dc, first, count, colors);
}

BOOL WinGBitBlt(HDC destination, int x, int y, int width, int height, HDC wing_dc, int source_x,
                int source_y) {
  // Blocks the calling thread before the copy. Each copy waits for itself: two per frame at 60 Hz
  // take about 33 ms.
  wait_for_next_refresh();
  return calls().bit_blt(destination, x, y, width, height, wing_dc, source_x, source_y);
}

BOOL WinGStretchBlt(HDC destination, int x, int y, int width, int height, HDC wing_dc, int source_x,
                    int source_y, int source_width, int source_height) {
  // Shares its pacing state with WinGBitBlt, so mixed copies follow one schedule.
  wait_for_next_refresh();
  return calls().stretch_blt(destination, x, y, width, height, wing_dc, source_x, source_y,
                             source_width, source_height);
}
