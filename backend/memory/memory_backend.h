// The memory backend: the display contract over two plain buffers, keeping the picture in
// memory. Library tests, the render tool and the benchmarks run on it; it needs no host, but
// when it opens a window (backend_open_window) its presents paint that window through the
// stand-in, so scripts and captures work as with the real backends.
//
// Its layout is configurable so that the library's tests cover both real layouts:
// memory_layout_windowed() is the windowed backend's (640 x 400, offset 0, orientation -1 or 1),
// memory_layout_fullscreen() the full-screen one's (640 x 480 page with the work screen from row
// 40 at zoom 1; 1280 x 800 with no margin at zoom 2).
#pragma once

#include "zorv/backend.h"

struct MemoryLayout {
  int zoom_factor;
  int screen_orientation;
  int display_origin_y;
  int work_offset;
  int buffer_size;
  // The window backend_open_window makes: false, a captioned window with a 640 x 400 client
  // area; true, a pop-up covering the whole buffer (640 x 480, or 1280 x 800 at zoom 2).
  // Also what fullscreen_build() answers, so the frame and the title screen behave as in the
  // program whose layout this is.
  bool full_screen = false;
};

MemoryLayout memory_layout_windowed(int orientation = -1);
MemoryLayout memory_layout_fullscreen(int zoom = 1);

// Chooses the layout used by the next backend_create_buffers (default: windowed, -1).
void memory_backend_configure(const MemoryLayout& layout);
// Creates the buffers without a window (library tests): the same as backend_create_buffers
// but opens no sound device. Presents then only pump messages.
void memory_backend_start(const MemoryLayout& layout);
// Frees the buffers and forgets the window (tests call this between cases).
void memory_backend_stop();

// The two buffers (each buffer_size bytes, margins included).
unsigned char* memory_drawing_buffer();  // the one acquire hands out (minus work_offset)
unsigned char* memory_shown_buffer();    // the one last presented

// Observations for tests.
int memory_acquire_count();
int memory_release_count();
int memory_present_count();
// When set, acquire yields null (a display that cannot be drawn on). In the backend's build for
// the tests only, as is the present hook below.
void memory_backend_set_unavailable(bool unavailable);

// How often upload_palette_range was called, and the range of the last call.
int memory_upload_count();
void memory_last_upload(int* first, int* count);

// The contract's calls in the order they came, for checking the calling order: the first
// MEMORY_CALL_LOG_CAPACITY calls are kept (acquire and release are counted above, not logged).
enum MemoryCall {
  MEMORY_OPEN_WINDOW = 1,
  MEMORY_CREATE_BUFFERS,
  MEMORY_PRESENT_SCREEN,
  MEMORY_PRESENT_AND_KEEP,
  MEMORY_USE_SINGLE_BUFFER,
  MEMORY_USE_DOUBLE_BUFFER,
  MEMORY_UPLOAD_PALETTE_RANGE,
  MEMORY_ADOPT_SYSTEM_COLORS,
  MEMORY_SHUTDOWN,
};
enum { MEMORY_CALL_LOG_CAPACITY = 64 };
int memory_call_log_length();
MemoryCall memory_call_at(int index);
// Calls of the drawing, presenting and colour operations made while no buffers existed
// (before backend_create_buffers or memory_backend_start, or after the shutdown).
int memory_calls_out_of_order();

// Called at the start of every present_screen and present_and_keep with which of the two it is,
// before anything is flipped or pumped: the drawing buffer still holds the picture about to be
// shown. For tests that watch or steer a program frame by frame. Null (the default) for none;
// memory_backend_stop clears it.
void memory_backend_set_present_hook(void (*hook)(MemoryCall call));
