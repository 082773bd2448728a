// The windowed display backend: two off-screen WinG bitmaps of 640 x 400, one drawn into and one
// copied into a captioned window when it is painted; presenting only exchanges their roles and
// asks for a repaint, so a frame costs one blit and no copy between the bitmaps.
//
// This file holds the start-up checks, the buffers, the presents and buffer modes, the window
// procedure (a table of handlers) and the shutdown; the palette and system-colour management
// is in wing_palette.cpp.
#include <cstring>

#include "backend/wing/wing_state.h"
#include "platform/wing.h"
#include "zorv/backend.h"

namespace {

constexpr int ZOOM = 1;
constexpr int BITMAP_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

constexpr WorkScreen initial_layout = {ZOOM, -1, 0, 0, BITMAP_BYTES, 2, 1};

WingBackend initial_state() {
  WingBackend w{};
  w.display_index = 1;
  w.work_index = 0;
  return w;
}

void update_addresses() {
  wing.shown_address = wing.bitmap_pixels[wing.display_index];
  wing.work_address = wing.bitmap_pixels[wing.work_index];
}

// The start-up check of the display: its depth, and whether it has a hardware palette.
// Returns 0 for a display the program cannot use, after telling the user.
int check_display() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 1;  // nothing to check: no palette of our own
  int has_palette = GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE;
  wing.display_depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  int depth = wing.display_depth;
  if (depth == 8 && has_palette) {
    wing.palette_mode = 1;
  } else if (depth == 4 || depth == 16 || depth == 8) {
    MessageBoxA(nullptr, "In order to increase speed, change to 256 colors.",
                "Non-palettized Display", MB_OK);
    wing.palette_mode = depth == 16 && !has_palette ? 1 : 0;
  } else {
    MessageBoxA(nullptr, "Change to 16, 256 or 64K colors.", "Incorrect Display Mode", MB_OK);
    return 0;
  }
  return 1;
}

int window_scale() { return work_screen.window_scale > 1 ? work_screen.window_scale : 1; }

// The largest whole factor of the desktop's DPI scale (200%: 2; 150%: 1) at which the window
// still fits on the screen. The program declares itself DPI-aware, so Windows does not blur
// the picture by stretching it; the stretch is ours, pixel for pixel.
int choose_window_scale() {
  int dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  int scale = dpi >= 96 ? dpi / 96 : 1;
  const int frame_width = 7 * GetSystemMetrics(SM_CXBORDER);
  const int frame_height = 6 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
  while (scale > 1 && (SCREEN_WIDTH * ZOOM * scale + frame_width > GetSystemMetrics(SM_CXSCREEN) ||
                       SCREEN_HEIGHT * ZOOM * scale + frame_height > GetSystemMetrics(SM_CYSCREEN)))
    --scale;
  return scale;
}

// ---- the window procedure ------------------------------------------------------------------

LRESULT on_create(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT on_destroy(HWND, UINT, WPARAM, LPARAM) { backend_shutdown(); }

LRESULT on_paint(HWND window, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (wing.palette_mode && wing.display_palette) {
    SelectPalette(dc, wing.display_palette, FALSE);
    RealizePalette(dc);
  }
  SelectObject(wing.wing_dc, wing.bitmaps[wing.display_index]);
  const int z = ZOOM * window_scale();
  if (z == 1)
    WinGBitBlt(dc, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, wing.wing_dc, 0, 0);
  else
    WinGStretchBlt(dc, 0, 0, SCREEN_WIDTH * z, SCREEN_HEIGHT * z, wing.wing_dc, 0, 0, SCREEN_WIDTH,
                   SCREEN_HEIGHT);
  SelectObject(wing.wing_dc, wing.bitmaps[wing.work_index]);
  EndPaint(window, &paint);
  return 0;
}

LRESULT on_activate_app(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!wing.palette_mode) return DefWindowProcA(window, message, wparam, lparam);
  switch_system_colors(wparam ? 1 : 0);
  if (wing.display_palette) {
    HDC dc = GetDC(frame_state.main_window);
    UnrealizeObject(wing.display_palette);
    SelectPalette(dc, wing.display_palette, FALSE);
    RealizePalette(dc);
    ReleaseDC(frame_state.main_window, dc);
  }
  return 0;
}

LRESULT on_set_cursor(HWND, UINT, WPARAM, LPARAM) { return apply_cursor_rule(); }

LRESULT on_query_new_palette(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!wing.palette_mode) return DefWindowProcA(window, message, wparam, lparam);
  return realize_display_palette();
}

LRESULT on_palette_changed(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!wing.palette_mode) return DefWindowProcA(window, message, wparam, lparam);
  // Our own realization: the palette is already where it belongs.
  if (reinterpret_cast<HWND>(wparam) == frame_state.main_window) return 0;
  return realize_display_palette();
}

struct MessageHandler {
  UINT message;
  LRESULT (*handle)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

constexpr MessageHandler message_handlers[] = {
    {WM_CREATE, on_create},
    {WM_DESTROY, on_destroy},
    {WM_PAINT, on_paint},
    {WM_ACTIVATEAPP, on_activate_app},
    {WM_SETCURSOR, on_set_cursor},
    {WM_QUERYNEWPALETTE, on_query_new_palette},
    {WM_PALETTECHANGED, on_palette_changed},
};

}  // namespace

WingBackend wing = initial_state();
WorkScreen work_screen = initial_layout;

// ---- start-up -------------------------------------------------------------------------------

int backend_open_window(HINSTANCE instance, int show_command) {
  if (!check_display()) return 0;
  if (!WinGRecommendDIBFormat(reinterpret_cast<BITMAPINFO*>(&wing.bitmap_format))) return 0;
  if (GetSystemMetrics(SM_CXSCREEN) < SCREEN_WIDTH ||
      GetSystemMetrics(SM_CYSCREEN) < SCREEN_HEIGHT) {
    // Said, not silent: the program ends here, and the user should know why.
    MessageBoxA(nullptr, "The screen is smaller than 640 x 400 pixels.", "korvath", MB_OK);
    return 0;
  }
  clear_system_palette();

  work_screen.window_scale = choose_window_scale();
  const int z = ZOOM * window_scale();
  int width = SCREEN_WIDTH * z + 7 * GetSystemMetrics(SM_CXBORDER);
  int height =
      SCREEN_HEIGHT * z + 6 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  frame_state.program_instance = instance;
  HWND window = CreateWindowExA(0, output_class_name, "Korvath", WS_SYSMENU, x, y, width, height,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 0;
  frame_state.main_window = window;
  ShowWindow(frame_state.main_window, show_command);
  UpdateWindow(frame_state.main_window);

  clear_system_palette();
  create_default_palette();
  return 1;
}

void backend_create_buffers() {
  open_sound_device();
  BITMAPINFOHEADER& header = wing.bitmap_format.bmiHeader;
  work_screen.screen_orientation = header.biHeight;
  header.biWidth = SCREEN_WIDTH;
  header.biHeight = work_screen.screen_orientation * SCREEN_HEIGHT;
  work_screen.buffer_size = BITMAP_BYTES;

  const BITMAPINFO* format = reinterpret_cast<const BITMAPINFO*>(&wing.bitmap_format);
  wing.wing_dc = WinGCreateDC();
  for (int i = 0; i < 2; ++i) {
    void* pixels = nullptr;
    wing.bitmaps[i] = WinGCreateBitmap(wing.wing_dc, format, &pixels);
    wing.bitmap_pixels[i] = static_cast<unsigned char*>(pixels);
  }
  update_addresses();
  // A bitmap that could not be made has no pixels: leave it, acquire then yields none, and the
  // program ends before it walks unseen (the frame destroys the window at the status 1).
  if (wing.shown_address) std::memset(wing.shown_address, 0, BITMAP_BYTES);
  if (wing.work_address) std::memset(wing.work_address, 0, BITMAP_BYTES);
  if (!wing.shown_address || !wing.work_address) set_exit_status(1);
  wing.previous_bitmap =
      static_cast<HBITMAP>(SelectObject(wing.wing_dc, wing.bitmaps[wing.work_index]));
}

// ---- drawing memory and presenting ------------------------------------------------------------

unsigned char* acquire_work_screen() { return wing.work_address; }

int release_work_screen() { return 1; }

void present_and_keep() {
  RedrawWindow(frame_state.main_window, nullptr, nullptr, RDW_INVALIDATE);
  poll_mouse_events();  // dispatches the paint of bitmap display_index
  update_addresses();
}

void present_screen() {
  if (work_screen.buffer_mode == 2) {
    wing.work_index = 1 - wing.work_index;
    wing.display_index = 1 - wing.display_index;
  }
  present_and_keep();
}

void use_single_buffer() {
  if (work_screen.buffer_mode == 2) {
    wing.work_index = wing.display_index;
    work_screen.buffer_mode = 1;
  }
  update_addresses();
}

void use_double_buffer() {
  if (work_screen.buffer_mode == 1) {
    work_screen.buffer_mode = 2;
    wing.work_index = 1 - wing.display_index;
  }
  update_addresses();
}

// A captioned window among the desktop's others.
int fullscreen_build() { return 0; }

// ---- the window and the end ---------------------------------------------------------------------

LRESULT CALLBACK backend_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  frame_state.main_window = window;
  for (const MessageHandler& h : message_handlers)
    if (h.message == message) return h.handle(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

void backend_shutdown() {
  close_sound_device();
  SelectObject(wing.wing_dc, wing.previous_bitmap);
  DeleteObject(wing.bitmaps[0]);
  DeleteObject(wing.bitmaps[1]);
  DeleteDC(wing.wing_dc);
  if (wing.palette_mode && wing.display_palette) DeleteObject(wing.display_palette);
  wing.wing_dc = nullptr;
  wing.bitmaps[0] = wing.bitmaps[1] = nullptr;
  wing.bitmap_pixels[0] = wing.bitmap_pixels[1] = nullptr;
  wing.display_palette = nullptr;
  update_addresses();
  finish_shutdown();
}

// ---- for tests (the backend's build for them only) --------------------------------------------

#ifdef KORVATH_TESTING
void reset_backend_state() {
  wing = initial_state();
  work_screen = initial_layout;
}
#endif
