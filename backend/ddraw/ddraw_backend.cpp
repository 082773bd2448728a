// The display backend of maze_fullscreen: the whole display in DirectDraw's exclusive
// 640 x 480 x 8 mode, a flipping chain of two pages with the work screen in rows 40 to 439,
// and the display palette fed from palette_store.
//
// The library acquires the work screen once per primitive (per pixel for points and lines), so
// the back buffer is locked by the first acquire after a present and kept locked, with its
// address, until the next present unlocks it before the flip. Failed set-up, lock and palette
// calls are reported in a message box and the backend carries on; flips report nothing.
#include <cstring>

#include "backend/ddraw/ddraw_backend.h"
#include "platform/flip_pacing.h"

namespace {

// Display pixels per work-screen pixel: a build setting of the deliverable.
constexpr int ZOOM = 1;

// At zoom 1 the 400 work-screen rows sit in the middle of a 480-row mode; at another zoom the
// mode is the work screen's size and there is no margin.
constexpr int MODE_WIDTH = SCREEN_WIDTH * ZOOM;
constexpr int MODE_HEIGHT = ZOOM == 1 ? 480 : SCREEN_HEIGHT * ZOOM;
constexpr int MARGIN_ROWS = ZOOM == 1 ? 40 : 0;

constexpr WorkScreen published = {
    ZOOM, -1, MARGIN_ROWS, (MARGIN_ROWS * MODE_WIDTH), (MODE_WIDTH * MODE_HEIGHT), 2, 1};

}  // namespace

WorkScreen work_screen = published;
DdrawBackend ddraw_backend = {};

// The whole display, in DirectDraw's exclusive mode.
int fullscreen_build() { return 1; }

#ifdef KORVATH_TESTING
void reset_backend_state() {
  ddraw_backend = {};
  work_screen = published;
}
#endif

// ---- start-up ---------------------------------------------------------------------------------

int backend_open_window(HINSTANCE instance, int show_command) {
  // Only the bits per pixel decide; the other capabilities are read as the platform offers them.
  if (HDC screen = GetDC(nullptr)) {
    GetDeviceCaps(screen, RASTERCAPS);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    if (bits != 8) {
      MessageBoxA(GetFocus(), "Please, switch to 256 colors mode.", "Wrong Display Mode", MB_OK);
      return 0;
    }
  }

  ddraw_backend.instance = instance;
  // The show command is not used: the window is created visible.
  frame_state.main_window = CreateWindowExA(
      0, output_class_name, "Nom fen\xEAtre", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0,
      SCREEN_WIDTH * ZOOM, SCREEN_HEIGHT * ZOOM, nullptr, nullptr, instance, nullptr);
  if (!frame_state.main_window) return 0;
  UpdateWindow(frame_state.main_window);

  HRESULT result = DirectDrawCreate(nullptr, &ddraw_backend.direct_draw, nullptr);
  report_dd_result("DirectDrawCreate", result);
  // Without the object nothing of the display can follow: stop here, after the message.
  if (result != DD_OK || !ddraw_backend.direct_draw) {
    ddraw_backend.direct_draw = nullptr;
    return 0;
  }

  result = ddraw_backend.direct_draw->SetCooperativeLevel(
      frame_state.main_window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX);
  report_dd_result("SetCooperativeLevel", result);

  work_screen.work_offset = published.work_offset;
  work_screen.display_origin_y = published.display_origin_y;
  result = ddraw_backend.direct_draw->SetDisplayMode(MODE_WIDTH, MODE_HEIGHT, 8);
  report_dd_result("SetDisplayMode", result);
  return 1;
}

void backend_create_buffers() {
  open_sound_device();
  IDirectDraw* dd = ddraw_backend.direct_draw;
  if (!dd) return;

  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  HRESULT result = dd->CreateSurface(&desc, &ddraw_backend.primary_surface, nullptr);
  report_dd_result("CreateSurface", result);
  if (result != DD_OK) ddraw_backend.primary_surface = nullptr;

  // Without a chain there is no back buffer, and every acquire yields none.
  if (ddraw_backend.primary_surface) {
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    result = ddraw_backend.primary_surface->GetAttachedSurface(&caps, &ddraw_backend.back_buffer);
    report_dd_result("CreateSurface", result);
    if (result != DD_OK) ddraw_backend.back_buffer = nullptr;
  }

  // The 16 default colours at full strength (level n gives n x 17) until screen_init loads them
  // through palette_store; the rest black.
  PALETTEENTRY entries[256];
  std::memset(entries, 0, sizeof entries);
  for (int i = 0; i < 16; ++i) {
    int c = palette_state.default_colors[i];
    entries[i].peRed = static_cast<BYTE>((c >> 8 & 15) * 17);
    entries[i].peGreen = static_cast<BYTE>((c >> 4 & 15) * 17);
    entries[i].peBlue = static_cast<BYTE>((c & 15) * 17);
  }
  result = dd->CreatePalette(DDPCAPS_8BIT, entries, &ddraw_backend.display_palette, nullptr);
  report_dd_result("CreatePalette", result);
  if (result != DD_OK) ddraw_backend.display_palette = nullptr;

  if (ddraw_backend.primary_surface && ddraw_backend.display_palette) {
    result = ddraw_backend.primary_surface->SetPalette(ddraw_backend.display_palette);
    report_dd_result("SetPalette", result);
  }
  // No page to draw into (its box said why): the program ends rather than walk unseen.
  if (!ddraw_backend.back_buffer) set_exit_status(1);
}

// ---- drawing memory ------------------------------------------------------------------------------

int restore_surfaces() {
  if (!ddraw_backend.primary_surface) return 0;
  // The back buffer is part of the same chain and comes back with it.
  return ddraw_backend.primary_surface->Restore() == DD_OK ? 1 : 0;
}

unsigned char* acquire_work_screen() {
  if (ddraw_backend.display_paused) return nullptr;
  if (!ddraw_backend.back_buffer) return nullptr;
  if (ddraw_backend.cached_work_pointer) return ddraw_backend.cached_work_pointer;

  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  HRESULT result = ddraw_backend.back_buffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  if (result == DDERR_SURFACELOST) {
    // Restored or not, this acquire draws nothing: the next one locks afresh.
    if (!restore_surfaces()) return nullptr;
  } else {
    report_dd_result("Lock work screen !", result);
  }
  // The pitch is not read: rows are 640 x zoom bytes apart.
  ddraw_backend.locked_surface =
      result == DD_OK ? static_cast<unsigned char*>(desc.lpSurface) : nullptr;
  if (!ddraw_backend.locked_surface) return nullptr;
  ddraw_backend.cached_work_pointer = ddraw_backend.locked_surface + work_screen.work_offset;
  return ddraw_backend.cached_work_pointer;
}

// The lock of the frame is held until the next present.
int release_work_screen() { return 0; }

void end_frame_access() {
  if (ddraw_backend.back_buffer && ddraw_backend.locked_surface) {
    HRESULT result = ddraw_backend.back_buffer->Unlock(ddraw_backend.locked_surface);
    report_dd_result("Unlock work screen", result);
    ddraw_backend.locked_surface = nullptr;
  }
  ddraw_backend.cached_work_pointer = nullptr;
}

// ---- presenting -------------------------------------------------------------------------------------

void flip_pages() {
  if (!ddraw_backend.primary_surface) return;
  HRESULT result;
  do {
    result = ddraw_backend.primary_surface->Flip(nullptr, 0);
  } while (result == DDERR_WASSTILLDRAWING);
  // Lost pages are restored for the next frame; this flip is not tried again.
  if (result == DDERR_SURFACELOST) restore_surfaces();
  // Where Flip does not wait for the display, frames would come as fast as they are drawn.
  wait_out_refresh_period();
}

void present_screen() {
  end_frame_access();
  flip_pages();
  RedrawWindow(frame_state.main_window, nullptr, nullptr, RDW_INVALIDATE);
  poll_mouse_events();
}

void sync_back_buffer() {
  ScreenBlock* block = nullptr;
  new_block_record(&block);
  present_screen();  // the new picture is in the back buffer again
  grab_block(&block, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  present_screen();  // and visible again
  paste_whole_block(&block, 0, 0);
  free_block_record(&block);
}

void present_and_keep() {
  end_frame_access();
  flip_pages();
  sync_back_buffer();
  end_frame_access();  // the paste locked the back buffer
  RedrawWindow(frame_state.main_window, nullptr, nullptr, RDW_INVALIDATE);
  poll_mouse_events();
}

// Recorded only: drawing goes to the back buffer and every present flips in either mode.
void use_single_buffer() {
  if (work_screen.buffer_mode == 2) work_screen.buffer_mode = 1;
}

void use_double_buffer() {
  if (work_screen.buffer_mode == 1) work_screen.buffer_mode = 2;
}

// ---- colour -----------------------------------------------------------------------------------------

// The whole palette goes to the display whatever range changed.
void upload_palette_range(int first, int count) {
  if (!ddraw_backend.display_palette) return;
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i].peRed = static_cast<BYTE>(palette_state.palette_store[i].red >> 8);
    entries[i].peGreen = static_cast<BYTE>(palette_state.palette_store[i].green >> 8);
    entries[i].peBlue = static_cast<BYTE>(palette_state.palette_store[i].blue >> 8);
    entries[i].peFlags = 0;
  }
  HRESULT result = ddraw_backend.display_palette->SetEntries(0, 0, 256, entries);
  report_dd_result("SetEntries", result);
}

// The display palette holds every colour the program uses: nothing to take from the system.
void adopt_system_colors() {}

// ---- the window -----------------------------------------------------------------------------------

LRESULT CALLBACK backend_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      backend_shutdown();
    case WM_PAINT: {
      // Nothing is painted through the window system: the display shows the pages.
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 1;
    }
    case WM_ACTIVATEAPP:
      if (wparam) {
        ddraw_backend.display_paused = 0;
      } else {
        end_frame_access();
        ddraw_backend.display_paused = 1;
      }
      return 0;
    case WM_SETCURSOR:
      return apply_cursor_rule();
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

void backend_shutdown() {
  close_sound_device();
  end_frame_access();
  // The back buffer goes with the primary surface it is attached to.
  if (ddraw_backend.primary_surface) ddraw_backend.primary_surface->Release();
  ddraw_backend.primary_surface = nullptr;
  ddraw_backend.back_buffer = nullptr;
  if (ddraw_backend.display_palette) ddraw_backend.display_palette->Release();
  ddraw_backend.display_palette = nullptr;
  if (ddraw_backend.direct_draw) ddraw_backend.direct_draw->Release();
  ddraw_backend.direct_draw = nullptr;
  finish_shutdown();
}
