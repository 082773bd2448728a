// Display facts as GDI tells them: the device capabilities, read from the desktop model, and
// the stock objects.
#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {
namespace {

struct StockObject {
  int index;
};
StockObject black_brush{BLACK_BRUSH};

}  // namespace
}  // namespace stand_in

using namespace stand_in;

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

HGDIOBJ GetStockObject(int index) { return index == BLACK_BRUSH ? &black_brush : nullptr; }
