// System metrics and system colours: facts of the desktop model as user32 tells them.
#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {
namespace {

// Caption height of a standard desktop at 96 dots per inch.
constexpr int CAPTION_HEIGHT = 19;

}  // namespace
}  // namespace stand_in

using namespace stand_in;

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
