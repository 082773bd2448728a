// Window classes, windows, their device contexts and painting, and the messages the window
// system sends (runs the window procedure inside the call): WM_CREATE, WM_DESTROY, WM_PAINT from
// UpdateWindow, WM_ACTIVATEAPP and WM_QUERYNEWPALETTE, and DefWindowProcA's answers.
//
// A window procedure may leave by unwinding (the program frame's resume). So every call here
// finishes its own bookkeeping before it runs a procedure, and looks records up again after
// one has run: nothing is left half-changed whatever the procedure does.
#include <algorithm>
#include <strings.h>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/outputs.h"
#include "platform/standin/user/user.h"

namespace stand_in {

WindowSystem& window_system() {
  static WindowSystem s;
  return s;
}

namespace {

// Handles count on across resets, so a stale handle from an earlier test never names a new
// window.
uintptr_t next_handle = 0x10010;

// A class named by an atom (MAKEINTATOM) rather than a string.
bool is_atom(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

WindowClass* find_class(LPCSTR name) {
  if (!name) return nullptr;
  for (WindowClass& c : window_system().classes) {
    if (is_atom(name) ? c.atom == reinterpret_cast<uintptr_t>(name)
                      : strcasecmp(c.name.c_str(), name) == 0)
      return &c;
  }
  return nullptr;
}

Window* find_any_window(HWND handle) {
  if (!handle) return nullptr;
  for (auto& w : window_system().windows)
    if (w->handle == handle) return w.get();
  return nullptr;
}

// The client area inside the frame. A pop-up window is all client. Any other top-level window
// has a caption and a frame of 7 border widths across and 6 border heights plus the caption
// down, so that a window of 640 Z + 7 x SM_CXBORDER by 400 Z + 6 x SM_CYBORDER + SM_CYCAPTION
// has a client area of exactly 640 Z x 400 Z.
void client_size(const Window& w, int width, int height, int* cw, int* ch) {
  if ((w.style & WS_POPUP) || !w.top_level) {
    *cw = width;
    *ch = height;
  } else {
    *cw = width - 7 * GetSystemMetrics(SM_CXBORDER);
    *ch = height - 6 * GetSystemMetrics(SM_CYBORDER) - GetSystemMetrics(SM_CYCAPTION);
  }
  // A client surface is memory the stand-in holds: keep a nonsense size from taking gigabytes.
  *cw = std::clamp(*cw, 0, 4096);
  *ch = std::clamp(*ch, 0, 4096);
}

void activation_followed(bool gained) {
  if (void (*follower)(bool) = window_system().activation_follower) follower(gained);
}

void activate(HWND window, bool gained) {
  desktop().program_active = gained;
  try {
    deliver(window, WM_ACTIVATEAPP, gained ? 1 : 0, 0);
    if (gained) deliver(window, WM_QUERYNEWPALETTE, 0, 0);
  } catch (...) {
    activation_followed(gained);
    throw;
  }
  activation_followed(gained);
}

// The desktop shows the main window's client area: kept pointing at it whenever a window
// comes or goes.
void note_main_window() {
  Window* w = find_window(main_window());
  desktop().main_window_surface = w ? &w->surface : nullptr;
}

void become_visible(Window& w) {
  w.visible = true;
  w.invalid = w.paint_needed = w.erase = true;
  bool first = !w.shown_once;
  w.shown_once = true;
  HWND handle = w.handle;
  if (handle == main_window()) host().open_window(w.caption, w.surface.width, w.surface.height);
  if (first && w.top_level && !desktop().program_active) activate(handle, true);
}

void validate(Window& w) { w.invalid = w.paint_needed = w.erase = false; }

}  // namespace

Window* find_window(HWND handle) {
  Window* w = find_any_window(handle);
  return w && w->alive ? w : nullptr;
}

HWND main_window() {
  for (auto& w : window_system().windows)
    if (w->alive && w->top_level) return w->handle;
  return nullptr;
}

LRESULT deliver(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, bool even_destroyed) {
  Window* w = find_any_window(handle);
  if (!w || (!w->alive && !even_destroyed) || !w->procedure) return 0;
  Observations& o = observations();
  if (o.recording && o.message_log.size() < 1000000)
    o.message_log.push_back({handle, message, wparam, lparam});
  WNDPROC procedure = w->procedure;
  return procedure(handle, message, wparam, lparam);
}

bool take_paint(MSG* msg, HWND filter, bool remove) {
  for (auto& w : window_system().windows) {
    if (!w->alive || !w->visible || !w->paint_needed) continue;
    if (filter && w->handle != filter) continue;
    *msg = MSG{};
    msg->hwnd = w->handle;
    msg->message = WM_PAINT;
    msg->time = host().now_ms();
    if (remove) w->paint_needed = false;
    return true;
  }
  return false;
}

void change_focus(bool gained) {
  HWND main = main_window();
  if (!main || desktop().program_active == gained) return;
  activate(main, gained);
}

HDC screen_dc() {
  static DeviceContext screen;
  return reinterpret_cast<HDC>(&screen);
}

ClientSurface* client_surface_of(HDC dc) {
  if (!dc) return nullptr;
  for (auto& w : window_system().windows)
    if (w->alive && reinterpret_cast<HDC>(w->dc.get()) == dc) return &w->surface;
  return nullptr;
}

HWND window_of(HDC dc) {
  if (!dc) return nullptr;
  for (auto& w : window_system().windows)
    if (w->alive && reinterpret_cast<HDC>(w->dc.get()) == dc) return w->handle;
  return nullptr;
}

HDC window_dc(HWND handle) {
  Window* w = find_window(handle);
  return w ? reinterpret_cast<HDC>(w->dc.get()) : nullptr;
}

void send_to_top_level_windows(UINT message, WPARAM wparam, LPARAM lparam) {
  std::vector<HWND> targets;
  for (auto& w : window_system().windows)
    if (w->alive && w->top_level) targets.push_back(w->handle);
  for (HWND h : targets) deliver(h, message, wparam, lparam);
}

void follow_activation(void (*follower)(bool active)) {
  window_system().activation_follower = follower;
}

}  // namespace stand_in

using namespace stand_in;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  HRESULT code;
  if (injected("RegisterClassA", &code)) return 0;
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || is_atom(wc->lpszClassName) ||
      !*wc->lpszClassName || find_class(wc->lpszClassName))
    return 0;
  auto& classes = window_system().classes;
  ATOM atom = static_cast<ATOM>(0xC000 + classes.size());
  classes.push_back({wc->lpszClassName, wc->lpfnWndProc, atom});
  return atom;
}

// The position is not kept: the host places the window, and pointer positions are client
// pixels either way.
HWND CreateWindowExA(DWORD, LPCSTR class_name, LPCSTR caption, DWORD style, int, int, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  HRESULT code;
  if (injected("CreateWindowExA", &code)) return nullptr;
  WindowClass* c = find_class(class_name);
  if (!c || (parent && !find_window(parent))) return nullptr;

  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(next_handle);
  next_handle += 0x10;
  w->procedure = c->procedure;
  w->style = style;
  w->caption = caption ? caption : "";
  w->top_level = parent == nullptr;
  w->dc = std::make_unique<DeviceContext>();
  w->dc->window = w->handle;
  int client_w = 0, client_h = 0;
  client_size(*w, width, height, &client_w, &client_h);
  // The class brush is black.
  clear_surface(w->surface, client_w, client_h);
  HWND handle = w->handle;
  window_system().windows.push_back(std::move(w));
  note_main_window();
  ++observations().windows_created;

  if (deliver(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  Window* made = find_window(handle);
  if (!made) return nullptr;
  if ((style & WS_VISIBLE) && !made->visible) become_visible(*made);
  return handle;
}

BOOL ShowWindow(HWND handle, int show_command) {
  count_call("ShowWindow");
  Window* w = find_window(handle);
  if (!w) return FALSE;
  BOOL was_visible = w->visible;
  if (show_command == SW_HIDE)
    w->visible = false;
  else if (!w->visible)
    become_visible(*w);
  return was_visible;
}

BOOL UpdateWindow(HWND handle) {
  count_call("UpdateWindow");
  Window* w = find_window(handle);
  if (!w) return FALSE;
  if (w->visible && w->invalid) {
    w->paint_needed = false;
    deliver(handle, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL DestroyWindow(HWND handle) {
  count_call("DestroyWindow");
  Window* w = find_window(handle);
  if (!w) return FALSE;
  bool was_main = handle == main_window();
  w->alive = false;
  w->visible = false;
  note_main_window();
  validate(*w);
  remove_queued_messages(handle);
  if (was_main) {
    desktop().program_active = false;
    host().close_window();
  }
  deliver(handle, WM_DESTROY, 0, 0, true);
  return TRUE;
}

BOOL IsWindow(HWND handle) { return find_window(handle) ? TRUE : FALSE; }

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_PAINT:
      if (Window* w = find_window(handle)) validate(*w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

BOOL InvalidateRect(HWND handle, const RECT*, BOOL erase) {
  count_call("InvalidateRect");
  Window* w = find_window(handle);
  if (!w) return FALSE;
  w->invalid = w->paint_needed = true;
  if (erase) w->erase = true;
  return TRUE;
}

BOOL RedrawWindow(HWND handle, const RECT*, HRGN, UINT flags) {
  count_call("RedrawWindow");
  Window* w = find_window(handle);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) {
    w->invalid = w->paint_needed = true;
    if (flags & RDW_ERASE) w->erase = true;
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(handle);
  return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  count_call("BeginPaint");
  Window* w = find_window(handle);
  if (paint) *paint = PAINTSTRUCT{};
  if (!w) return nullptr;
  HDC dc = reinterpret_cast<HDC>(w->dc.get());
  if (paint) {
    paint->hdc = dc;
    paint->fErase = w->erase;
    paint->rcPaint = {0, 0, w->surface.width, w->surface.height};
  }
  validate(*w);
  return dc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT*) {
  count_call("EndPaint");
  if (!find_window(handle)) return FALSE;
  // In exclusive mode the display shows DirectDraw's page, not the window.
  if (handle == main_window() && !desktop().exclusive) frame_shown();
  return TRUE;
}

HDC GetDC(HWND window) {
  HRESULT code;
  if (injected("GetDC", &code)) return nullptr;
  return window ? window_dc(window) : screen_dc();
}

int ReleaseDC(HWND, HDC dc) {
  count_call("ReleaseDC");
  return dc ? 1 : 0;
}

HWND GetFocus() { return desktop().program_active ? main_window() : nullptr; }

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  return find_window(handle) ? deliver(handle, message, wparam, lparam) : 0;
}
