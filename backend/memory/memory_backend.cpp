// The memory backend: the display contract over two plain heap buffers. The picture stays in
// memory; when the backend has opened a window, every present also repaints that window from
// the shown buffer (through the palette store) so that scripts, captures and input work as
// with the real backends. Without a window a present only pumps messages.
//
// The layout (zoom, orientation, margins) is chosen before the buffers are made, so the
// library's tests can run on either real backend's layout. The contract's calls are counted
// and logged for tests; nothing here allocates after the buffers are made. The tests' switches
// (a display that cannot be drawn on, a hook at every present) are only in the backend's build
// for them (KORVATH_TESTING).
#include <cstdlib>
#include <cstring>

#include "backend/memory/memory_backend.h"
#include "zorv/backend.h"

WorkScreen work_screen = {1, -1, 0, 0, (SCREEN_WIDTH * SCREEN_HEIGHT), 2, 1};

namespace {

struct MemoryBackend {
  MemoryLayout layout;  // for the next backend_create_buffers
  unsigned char* buffers[2];
  int drawing;       // index of the buffer acquire hands out
  int shown;         // index of the buffer last presented
  HWND window;       // the window this backend opened, or null
  bool unavailable;  // the tests' switches
  void (*present_hook)(MemoryCall call);

  int acquires;
  int releases;
  int presents;
  int uploads;
  int last_upload_first;
  int last_upload_count;
  MemoryCall log[MEMORY_CALL_LOG_CAPACITY];
  int log_length;
  int out_of_order;
};

// No buffers, the windowed layout chosen, nothing counted.
MemoryBackend fresh_backend() {
  MemoryBackend m = {};
  m.layout = {1, -1, 0, 0, SCREEN_WIDTH * SCREEN_HEIGHT, false};
  m.drawing = 1;
  return m;
}

MemoryBackend memory = fresh_backend();

#ifdef KORVATH_TESTING
bool drawing_refused() { return memory.unavailable; }
void tell_present(MemoryCall call) {
  if (memory.present_hook != nullptr) memory.present_hook(call);
}
#else
bool drawing_refused() { return false; }
void tell_present(MemoryCall) {}
#endif

bool has_buffers() { return memory.buffers[0] != nullptr; }

// Logs a call of the contract; the drawing, presenting and colour calls need the buffers.
void record(MemoryCall call, bool needs_buffers) {
  if (memory.log_length < MEMORY_CALL_LOG_CAPACITY) memory.log[memory.log_length++] = call;
  if (needs_buffers && !has_buffers()) ++memory.out_of_order;
}

void free_buffers() {
  std::free(memory.buffers[0]);
  std::free(memory.buffers[1]);
  memory.buffers[0] = memory.buffers[1] = nullptr;
}

void make_buffers(const MemoryLayout& layout) {
  free_buffers();
  if (layout.buffer_size > 0) {
    memory.buffers[0] =
        static_cast<unsigned char*>(std::calloc(static_cast<size_t>(layout.buffer_size), 1));
    memory.buffers[1] =
        static_cast<unsigned char*>(std::calloc(static_cast<size_t>(layout.buffer_size), 1));
    if (memory.buffers[0] == nullptr || memory.buffers[1] == nullptr) free_buffers();
  }
  memory.layout = layout;
  memory.shown = 0;
  memory.drawing = 1;
  work_screen.zoom_factor = layout.zoom_factor;
  work_screen.screen_orientation = layout.screen_orientation;
  work_screen.display_origin_y = layout.display_origin_y;
  work_screen.work_offset = layout.work_offset;
  work_screen.buffer_size = layout.buffer_size;
  work_screen.buffer_mode = 2;
}

int layout_width(const MemoryLayout& layout) { return SCREEN_WIDTH * layout.zoom_factor; }
int layout_rows(const MemoryLayout& layout) { return layout.buffer_size / layout_width(layout); }

// After a present: repaint the window from the shown buffer (the paint comes through the
// queue, as on the platform), then pump.
void show_and_pump() {
  if (memory.window != nullptr) RedrawWindow(memory.window, nullptr, nullptr, RDW_INVALIDATE);
  poll_mouse_events();
}

// The whole shown buffer, margins included, at its own resolution: the window is as large as
// the buffer, so client pixels and pointer positions agree with the published layout.
void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc != nullptr && has_buffers()) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[256];
    } info = {};
    int width = layout_width(memory.layout);
    int rows = layout_rows(memory.layout);
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = memory.layout.screen_orientation == -1 ? -rows : rows;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
      info.colors[i].rgbRed = static_cast<BYTE>(palette_state.palette_store[i].red >> 8);
      info.colors[i].rgbGreen = static_cast<BYTE>(palette_state.palette_store[i].green >> 8);
      info.colors[i].rgbBlue = static_cast<BYTE>(palette_state.palette_store[i].blue >> 8);
    }
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0, 0, 0,
                      static_cast<UINT>(rows), memory.buffers[memory.shown],
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
  }
  EndPaint(window, &ps);
}

}  // namespace

// ---- layouts and test control -----------------------------------------------------------------

MemoryLayout memory_layout_windowed(int orientation) {
  return {1, orientation, 0, 0, SCREEN_WIDTH * SCREEN_HEIGHT, false};
}

MemoryLayout memory_layout_fullscreen(int zoom) {
  if (zoom == 2) return {2, -1, 0, 0, 2 * SCREEN_WIDTH * 2 * SCREEN_HEIGHT, true};
  // 640 x 480 with the work screen from row 40.
  return {1, -1, 40, 40 * SCREEN_WIDTH, SCREEN_WIDTH * 480, true};
}

void memory_backend_configure(const MemoryLayout& layout) { memory.layout = layout; }

void memory_backend_start(const MemoryLayout& layout) { make_buffers(layout); }

void memory_backend_stop() {
  free_buffers();
  if (frame_state.main_window == memory.window) frame_state.main_window = nullptr;
  memory = fresh_backend();
  work_screen = {1, -1, 0, 0, (SCREEN_WIDTH * SCREEN_HEIGHT), 2, 1};
}

unsigned char* memory_drawing_buffer() { return memory.buffers[memory.drawing]; }
unsigned char* memory_shown_buffer() { return memory.buffers[memory.shown]; }

int memory_acquire_count() { return memory.acquires; }
int memory_release_count() { return memory.releases; }
int memory_present_count() { return memory.presents; }

int memory_upload_count() { return memory.uploads; }
void memory_last_upload(int* first, int* count) {
  *first = memory.last_upload_first;
  *count = memory.last_upload_count;
}

int memory_call_log_length() { return memory.log_length; }
MemoryCall memory_call_at(int index) { return memory.log[index]; }
int memory_calls_out_of_order() { return memory.out_of_order; }

#ifdef KORVATH_TESTING
void reset_backend_state() { memory_backend_stop(); }
void memory_backend_set_unavailable(bool unavailable) { memory.unavailable = unavailable; }
void memory_backend_set_present_hook(void (*hook)(MemoryCall call)) { memory.present_hook = hook; }
#endif

// ---- the contract -----------------------------------------------------------------------------

unsigned char* acquire_work_screen() {
  ++memory.acquires;
  if (!has_buffers()) {
    ++memory.out_of_order;
    return nullptr;
  }
  if (drawing_refused()) return nullptr;
  return memory.buffers[memory.drawing] + memory.layout.work_offset;
}

int release_work_screen() {
  ++memory.releases;
  if (!has_buffers()) ++memory.out_of_order;
  return 1;
}

void present_screen() {
  tell_present(MEMORY_PRESENT_SCREEN);
  record(MEMORY_PRESENT_SCREEN, true);
  ++memory.presents;
  if (has_buffers() && work_screen.buffer_mode == 2) {
    memory.shown = memory.drawing;
    memory.drawing = 1 - memory.shown;
  }
  show_and_pump();
}

void present_and_keep() {
  tell_present(MEMORY_PRESENT_AND_KEEP);
  record(MEMORY_PRESENT_AND_KEEP, true);
  ++memory.presents;
  if (has_buffers() && work_screen.buffer_mode == 2) {
    // The drawn picture becomes visible and the next drawing buffer holds it too.
    memory.shown = memory.drawing;
    memory.drawing = 1 - memory.shown;
    std::memcpy(memory.buffers[memory.drawing], memory.buffers[memory.shown],
                static_cast<size_t>(memory.layout.buffer_size));
  }
  show_and_pump();
}

void use_single_buffer() {
  record(MEMORY_USE_SINGLE_BUFFER, true);
  if (work_screen.buffer_mode != 2) return;
  work_screen.buffer_mode = 1;
  memory.drawing = memory.shown;
}

void use_double_buffer() {
  record(MEMORY_USE_DOUBLE_BUFFER, true);
  if (work_screen.buffer_mode != 1) return;
  work_screen.buffer_mode = 2;
  memory.drawing = 1 - memory.shown;
}

// Nothing to transfer: the colours are taken from the palette store at every paint.
void upload_palette_range(int first, int count) {
  record(MEMORY_UPLOAD_PALETTE_RANGE, true);
  ++memory.uploads;
  memory.last_upload_first = first;
  memory.last_upload_count = count;
}

// As the layout says: the full-screen one makes the program behave as the full-screen build.
int fullscreen_build() { return memory.layout.full_screen ? 1 : 0; }

// The memory display has no system palette to adopt.
void adopt_system_colors() { record(MEMORY_ADOPT_SYSTEM_COLORS, true); }

int backend_open_window(HINSTANCE instance, int show_command) {
  record(MEMORY_OPEN_WINDOW, false);
  const MemoryLayout& layout = memory.layout;
  HWND window;
  if (layout.full_screen) {
    window = CreateWindowExA(0, output_class_name, "Korvath", WS_POPUP | WS_VISIBLE, 0, 0,
                             layout_width(layout), layout_rows(layout), nullptr, nullptr, instance,
                             nullptr);
  } else {
    int zoom = layout.zoom_factor;
    int width = SCREEN_WIDTH * zoom + 7 * GetSystemMetrics(SM_CXBORDER);
    int height =
        SCREEN_HEIGHT * zoom + 6 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
    window = CreateWindowExA(0, output_class_name, "Korvath", WS_SYSMENU, 0, 0, width, height,
                             nullptr, nullptr, instance, nullptr);
  }
  if (window == nullptr) return 0;
  frame_state.main_window = window;
  memory.window = window;
  ShowWindow(window, show_command);
  UpdateWindow(window);
  return 1;
}

void backend_create_buffers() {
  record(MEMORY_CREATE_BUFFERS, false);
  open_sound_device();
  make_buffers(memory.layout);
}

void backend_shutdown() {
  record(MEMORY_SHUTDOWN, false);
  close_sound_device();
  // No application code runs after this, so nothing can still be reading the buffers.
  free_buffers();
  memory.window = nullptr;
  finish_shutdown();
}

LRESULT CALLBACK backend_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      backend_shutdown();
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_SETCURSOR:
      return apply_cursor_rule();
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}
