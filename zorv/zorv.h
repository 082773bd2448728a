// zorv: the graphics and input library as the application sees it. No Windows type appears
// here; the backend contract and the frame's internals are in zorv/backend.h.
//
// Who calls what:
//   - The application calls the library operations below (drawing, text, palette, input,
//     files, memory, the frame's cursor and screen start-up).
//   - The library reaches the display only through the backend contract (zorv/backend.h);
//     each deliverable links exactly one backend that defines those operations, the display
//     operations below and the published layout `work_screen`.
//   - The program frame (zorv/program.cpp: WinMain, the resume, the command line) is linked
//     only into programs; it calls app_main.
//
// What a caller may rely on:
//   - Everything runs on one thread; there are no locks.
//   - The work screen is 640 x 400 palette indices. An acquire that yields an address is
//     followed by one release; the address is not kept past the release.
//   - Any call that pumps window messages (presents, input calls, destroy_main_window) may
//     end the program instead of returning, when the window is destroyed meanwhile.
//   - Operations return an int (0 or -1 for failure, 1 or a count for success), an address
//     that is null on failure, or nothing.
#pragma once

// ---- shared records -------------------------------------------------------------------------

// One colour; each channel 0..65535, the display shows value >> 8.
struct PaletteEntry {
  int red;
  int green;
  int blue;
};

// The kinds of mouse button event: the low two bits name the button, 4 is added for a release.
// MOUSE_NONE is what take_mouse_event says of an empty queue; it is never queued.
enum {
  MOUSE_NONE = 0,
  MOUSE_LEFT_PRESS = 1,
  MOUSE_RIGHT_PRESS = 2,
  MOUSE_LEFT_RELEASE = 5,
  MOUSE_RIGHT_RELEASE = 6,
};

// One queued mouse button event: kind one of the above, time the low 16 bits of the message's
// time stamp.
struct MouseEvent {
  int kind;
  int x;
  int y;
  int time;
};

// The buttons of the polled pointer state, a bit each while held.
enum { LEFT_BUTTON_HELD = 1, RIGHT_BUTTON_HELD = 2 };

// The polled pointer state: x 0..639, y 0..399, buttons the bits above.
struct MouseState {
  int x;
  int y;
  int buttons;
};

// A saved rectangle of the work screen. mode 0: no pixels; 1: opaque; other: 255 transparent.
struct ScreenBlock {
  int width;
  int height;
  int mode;
  unsigned char* pixels;
};

// The layout a backend publishes (together with the acquired address it makes the work
// screen). Filled by the backend; valid from backend_create_buffers on (the published
// orientation is -1 before that).
struct WorkScreen {
  int zoom_factor;         // display pixels per work-screen pixel, 1 or 2
  int screen_orientation;  // -1: row 0 first in memory; other: row 0 last
  int display_origin_y;    // client row at which work-screen row 0 is shown
  int work_offset;         // bytes from the drawing buffer's start to the work screen
  int buffer_size;         // bytes in one drawing buffer, margins included
  int buffer_mode;         // 2 double-buffered, 1 single-buffered
  // Window pixels per display pixel on a high-DPI desktop (the windowed backend's paint
  // stretches by it); 0 or 1: none. Pointer positions are divided back by it.
  int window_scale;
};

enum {
  SCREEN_WIDTH = 640,
  SCREEN_HEIGHT = 400,
};

// ---- display operations (defined by the one backend a deliverable links) ----------------------

extern WorkScreen work_screen;

unsigned char* acquire_work_screen();  // null: the display cannot be drawn on now
int release_work_screen();
void present_screen();
void present_and_keep();
void use_single_buffer();
void use_double_buffer();
// 1 when the backend takes the whole display in an exclusive mode (the full-screen program),
// 0 for a window. The frame's window class and the title screen's wait depend on it, so the
// two programs differ only by the backend they link.
int fullscreen_build();

// ---- work screen and drawing primitives ----------------------------------------------------------

// The pen (draw.cpp). Only set_pen_color changes it. Each of the library's records starts as
// its type's default ({}).
struct PenState {
  int pen_color = 15;  // the colour last selected
  int pen_pixel = 15;  // the byte primitives store: pen_color, with 511 as 0 and 256 as 255
};
extern PenState pen_state;

void set_pen_color(int color);
void clear_work_screen();
void plot_point(int x, int y, int color);
void draw_hline(int x1, int y, int x2, int color);
void draw_vline(int x, int y1, int y2, int color);
void draw_line(int x1, int y1, int x2, int y2, int color);
void draw_box(int x, int y, int width, int height, int color);
void fill_box(int x, int y, int width, int height, int color);
void draw_polyline(int count, const int* points, int color);

// ---- text, console and screen blocks -----------------------------------------------------------

// The console cursor (text.cpp), in pixels; console_put, console_write and clear_work_screen
// move it.
struct TextState {
  int console_x;
  int console_y;
  // The latest lines console_write wrote, each ended by a newline, oldest dropped first: what
  // the program said, for a report once its window is gone.
  char lines[1024];
  int lines_length;
};
extern TextState text_state;

void draw_glyph(int x, int y, int code);
void draw_string(int x, int y, const char* text);
void console_put(int code);
void console_write(const char* text);
void overlap_copy(const unsigned char* source, unsigned char* destination, int count);

ScreenBlock* new_block_record(ScreenBlock** block);
void free_block_record(ScreenBlock** block);
void grab_block(ScreenBlock** block, int x, int y, int width, int height);
void paste_block(ScreenBlock** block, int dx, int dy, int sx, int sy, int width, int height);
void paste_whole_block(ScreenBlock** block, int x, int y);

// ---- palette -------------------------------------------------------------------------------------

// The library's copy of the colours (palette.cpp): what every upload hands to the backend.
struct PaletteState {
  PaletteEntry palette_store[256];  // black at start
  // 0xRGB in the low 12 bits, a level 0..15 a channel (bits 12..15 are read by nothing).
  int default_colors[16] = {0x0000, 0x1008, 0x3080, 0x5088, 0x2800, 0x3808, 0x4880, 0x5CCC,
                            0x3888, 0x400F, 0x50F0, 0x60FF, 0x4F00, 0x5F0F, 0x7FF0, 0x8FFF};
};
extern PaletteState palette_state;

void load_palette_range(int first, int count, const PaletteEntry* entries);
void load_default_colors(const int* table);

// ---- input events --------------------------------------------------------------------------------

// The input state (input.cpp): filled only while an input call or a present takes messages.
enum { MOUSE_RING_SIZE = 32, KEY_RING_SIZE = 256 };
struct MouseRing {
  MouseEvent events[MOUSE_RING_SIZE];
  int count;
  int read;
  int write;
};
struct KeyRing {
  int keys[KEY_RING_SIZE];
  int count;
  int read;
  int write;
};
struct InputState {
  MouseState mouse_state;       // the polled pointer
  MouseEvent last_mouse_event;  // the event take_mouse_event took last
  int last_move_x = 312;        // the last pointer move, (312, 192) until the first one
  int last_move_y = 192;
  unsigned char keyboard_state[256];  // by virtual key: 0x80 while down
  unsigned char key_held[256];        // by library key code: 1 while down
  MouseRing mouse_ring;
  KeyRing key_ring;
};
extern InputState input_state;

int poll_mouse_events();
int poll_keys();
int take_mouse_event();
int wait_key();
void flush_input();
void wait_mouse_event();
void wait_left_click();

// ---- files and memory ----------------------------------------------------------------------------

int file_exists(const char* name);
int file_length(const char* name);
int read_file_range(const char* name, void* buffer, int offset, int count);
void* heap_get(long long size);  // null when the heap is exhausted (or size < 0)
void heap_release_block(void** variable);
// Frees the block the variable points to, if any, and empties the variable.
template <typename T>
inline void heap_release(T** variable) {
  void* block = *variable;
  heap_release_block(&block);
  *variable = nullptr;
}

// ---- program frame -------------------------------------------------------------------------------

int app_main(int argc, char** argv);  // the application's entry, called by the program frame
[[noreturn]] void destroy_main_window();
// What WinMain returns once the window is gone: 0 unless a failure kept the program from
// walking (no wall image, a display it cannot use, no window or buffers), which sets 1.
void set_exit_status(int status);

void cursor_hide();
void cursor_show();
void show_arrow_cursor();
int screen_init();

void open_sound_device();
void close_sound_device();
