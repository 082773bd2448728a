// The WinG calls the windowed backend makes, declared here in our own words.
//
// WinG gives a program off-screen 8-bit device-independent bitmaps whose pixels it may write
// directly, held by a device context of its own, and copies them into a window's device
// context. A bitmap is selected into the WinG device context with SelectObject (one at a
// time); WinGSetDIBColorTable acts on the selected bitmap; the blits copy from the bitmap
// selected in the source context, turning each byte through its colour table into what the
// desktop shows. Bitmaps go with DeleteObject, the device context with DeleteDC.
#pragma once

#include "platform/windows.h"

// Fills the header of `format` with the bitmap layout that copies fastest to this display:
// 8 bits, 640 wide, height -1 (top-down rows) or 1 (bottom-up). The colour table is left alone.
BOOL WinGRecommendDIBFormat(BITMAPINFO* format);

HDC WinGCreateDC();

// An 8-bit bitmap of the size in `format`, its colour table taken from `format`. The address of
// its pixels goes to *bits (null on failure); it stays valid until the bitmap is deleted.
HBITMAP WinGCreateBitmap(HDC wing_dc, const BITMAPINFO* format, void** bits);

// Sets colour-table entries first..first + count - 1 of the bitmap selected in `wing_dc`;
// returns how many were set.
UINT WinGSetDIBColorTable(HDC wing_dc, UINT first, UINT count, const RGBQUAD* colors);

BOOL WinGBitBlt(HDC destination, int x, int y, int width, int height, HDC wing_dc, int source_x,
                int source_y);
BOOL WinGStretchBlt(HDC destination, int x, int y, int width, int height, HDC wing_dc, int source_x,
                    int source_y, int source_width, int source_height);
