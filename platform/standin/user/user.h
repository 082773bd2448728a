// The window records shared by the window system, the message queue, device contexts and the
// desktop picture. Internal to platform/.
//
// A window record outlives its window: DestroyWindow only marks it destroyed, so a handle is
// never reused and a record is never freed while its procedure runs. reset() frees them.
#pragma once

#include <memory>
#include <string>

#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {

struct DeviceContext {
  HWND window = nullptr;
};

struct Window {
  HWND handle = nullptr;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  std::string caption;
  bool top_level = true;
  bool alive = true;
  bool visible = false;
  bool shown_once = false;
  bool invalid = false;       // has an update region
  bool paint_needed = false;  // the queue still owes it a WM_PAINT
  bool erase = false;
  ClientSurface surface;
  std::unique_ptr<DeviceContext> dc;
};

// Alive windows only.
Window* find_window(HWND window);
// Runs the window procedure (logged for tests). Destroyed windows get nothing unless
// `even_destroyed` (WM_DESTROY itself).
LRESULT deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                bool even_destroyed = false);

// The first WM_PAINT the queue owes, in creation order (only when nothing else is queued).
bool take_paint(MSG* msg, HWND filter, bool remove);
// The host reported focus gained or lost (run from the queue, where sent messages may run).
void change_focus(bool gained);
// How many entries were ever queued: a host's wait ends when this moves.
uint64_t messages_posted();
// Drops the queued messages of a window that is being destroyed.
void remove_queued_messages(HWND window);

HDC screen_dc();
// The device context of an alive window (GetDC, BeginPaint), null otherwise.
HDC window_dc(HWND window);

}  // namespace stand_in
