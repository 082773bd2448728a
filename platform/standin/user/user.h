// The stand-in's user32 as the rest of the stand-in reaches it: window records, the message
// queue, device contexts of windows, cursors, and the parts' resets. The calls themselves are
// declared in platform/windows.h. Internal to platform/standin/.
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
uint64_t queued_ever();
// Drops the queued messages of a window that is being destroyed.
void remove_queued_messages(HWND window);

HDC screen_dc();
// The device context of an alive window (GetDC, BeginPaint), null otherwise.
HDC window_dc(HWND window);
// The client surface behind a window's device context (BeginPaint/GetDC of a window), or null
// for the screen's device context or an unknown one.
ClientSurface* client_surface_of(HDC dc);
HWND window_of(HDC dc);
// The program's main window: the first top-level window still alive (null when none).
HWND main_window();
// Sends a message to every top-level window (WM_PALETTECHANGED after a realization).
void send_to_top_level_windows(UINT message, WPARAM wparam, LPARAM lparam);

// What hosts post through the seam, queued for the main window.
void enqueue_pointer(UINT message, int x, int y, WPARAM buttons);
void enqueue_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat);
void enqueue_close();  // WM_CLOSE
void enqueue_focus(bool gained);
// Something is queued that Peek/GetMessageA will take.
bool anything_queued();
size_t queued_count();

// State the parts keep that tests read.
bool pointer_visible_now();
HCURSOR cursor_now();

// Each part back to its start (the one reset list in core/ runs these).
void reset_window_system();
void reset_message_queue();
void reset_cursors();

}  // namespace stand_in
