// The stand-in's user32 as the rest of the stand-in reaches it: window records, the message
// queue, device contexts of windows, cursors, and the state each of them keeps. The calls
// themselves are declared in platform/windows.h; what the hosts post is user/host_input.h.
// Internal to platform/standin/.
//
// A window record outlives its window: DestroyWindow only marks it destroyed, so a handle is
// never reused and a record is never freed while its procedure runs. A reset frees them.
//
// The files, each using only the ones before it: system_metrics.cpp, message_queue.cpp,
// cursors_and_boxes.cpp, keyboard.cpp, window_system.cpp, host_input.cpp, messages.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {

// ---- windows (window_system.cpp) --------------------------------------------------------------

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

struct WindowClass {
  std::string name;
  WNDPROC procedure;
  ATOM atom;
};

struct WindowSystem {
  std::vector<WindowClass> classes;
  std::vector<std::unique_ptr<Window>> windows;  // creation order
  // Told after the program's activation changed (see follow_activation).
  void (*activation_follower)(bool active) = nullptr;
};
WindowSystem& window_system();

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
// DirectDraw's exclusive mode follows the program's activation: `follower` is told once
// WM_ACTIVATEAPP (and WM_QUERYNEWPALETTE) went to the window, also when a procedure left them
// by unwinding. DirectDraw names its follower as it makes its object (ddraw/); until then
// nothing follows.
void follow_activation(void (*follower)(bool active));

HDC screen_dc();
// The device context of an alive window (GetDC, BeginPaint), null otherwise.
HDC window_dc(HWND window);
// The client surface behind a window's device context (BeginPaint/GetDC of a window), or null
// for the screen's device context or an unknown one.
ClientSurface* client_surface_of(HDC dc);
HWND window_of(HDC dc);
// The program's main window: the first top-level window still alive (null when none). The
// desktop shows its client area (Desktop::main_window_surface, which the window system keeps).
HWND main_window();
// Sends a message to every top-level window (WM_PALETTECHANGED after a realization).
void send_to_top_level_windows(UINT message, WPARAM wparam, LPARAM lparam);

// ---- the thread's one message queue (message_queue.cpp) ----------------------------------------

// Focus changes wait in the queue with the input, in arrival order.
struct QueueEntry {
  bool focus_change = false;
  bool gained = false;
  MSG msg{};
};

struct MessageQueue {
  std::deque<QueueEntry> entries;
  POINT pointer{0, 0};  // where the last pointer message was: every message's pt
  uint64_t posted = 0;  // every entry ever queued
};
MessageQueue& message_queue();

// Queues a message, time stamped with the host's clock.
void queue_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void queue_focus_change(bool gained);
// How many entries were ever queued: a host's wait ends when this moves.
uint64_t queued_ever();
// Drops the queued messages of a window that is being destroyed.
void remove_queued_messages(HWND window);
// Something is queued that Peek/GetMessageA will take.
bool anything_queued();
size_t queued_count();

// ---- cursors (cursors_and_boxes.cpp) ------------------------------------------------------------

// The system's arrow, the one cursor there is.
HCURSOR arrow_cursor();

struct CursorState {
  HCURSOR current = arrow_cursor();
  bool pointer_visible = true;
};
CursorState& cursor_state();

}  // namespace stand_in
