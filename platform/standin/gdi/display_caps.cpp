// Display facts: device contexts of the screen and of windows, device capabilities, system
// metrics, system colours and the stock objects. All read the desktop model.
#include "platform/standin/core/core.h"
#include "platform/standin/user/user.h"

namespace stand_in {
namespace {

struct StockObject {
  int index;
};
StockObject black_brush{BLACK_BRUSH};

// Caption height of a standard desktop at 96 dots per inch.
constexpr int CAPTION_HEIGHT = 19;

}  // namespace
}  // namespace stand_in

using namespace stand_in;

HDC GetDC(HWND window) {
  HRESULT code;
  if (injected("GetDC", &code)) return nullptr;
  return window ? window_dc(window) : screen_dc();
}

int ReleaseDC(HWND, HDC dc) {
  count_call("ReleaseDC");
  return dc ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  const Desktop& d = desktop();
  int depth = d.exclusive ? 8 : d.settings.depth;
  switch (index) {
    case BITSPIXEL:
      return depth;
    case PLANES:
      return 1;
    case RASTERCAPS:
      return palette_device() ? RC_PALETTE : 0;
    case NUMCOLORS:
      return desktop_num_colors();
    case SIZEPALETTE:
      return palette_device() ? 256 : 0;
    case LOGPIXELSX:
      return 96;  // the hosts scale the picture themselves
    default:
      return 0;
  }
}

int GetSystemMetrics(int index) {
  const Desktop& d = desktop();
  switch (index) {
    case SM_CXSCREEN:
      return d.exclusive ? d.mode_width : d.settings.screen_width;
    case SM_CYSCREEN:
      return d.exclusive ? d.mode_height : d.settings.screen_height;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CYCAPTION:
      return CAPTION_HEIGHT;
    default:
      return 0;
  }
}

DWORD GetSysColor(int index) {
  if (index < 0 || index >= COLOR_SYSTEM_COUNT) return 0;
  return desktop().sys_colors[index];
}

// All or nothing: an unknown element changes none of them.
BOOL SetSysColors(int count, const int* elements, const COLORREF* colors) {
  count_call("SetSysColors");
  if (count < 0 || (count > 0 && (!elements || !colors))) return FALSE;
  for (int i = 0; i < count; ++i)
    if (elements[i] < 0 || elements[i] >= COLOR_SYSTEM_COUNT) return FALSE;
  Desktop& d = desktop();
  for (int i = 0; i < count; ++i) d.sys_colors[elements[i]] = colors[i] & 0xFFFFFF;
  return TRUE;
}

HGDIOBJ GetStockObject(int index) { return index == BLACK_BRUSH ? &black_brush : nullptr; }
