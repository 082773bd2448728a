// The library's side of a display backend, and the frame's internals the backends and the
// program frame share. Included by zorv/ and backend/ only; the application sees zorv/zorv.h.
//
// Who calls what:
//   - The library calls the backend operations below; exactly one backend defines them (and
//     the display operations of zorv/zorv.h) in each deliverable.
//   - The backend's window procedure calls back into the frame at shutdown
//     (`finish_shutdown`), which unwinds to WinMain's resume point (zorv/program.cpp) and
//     never returns.
#pragma once

#include "platform/windows.h"
#include "zorv/zorv.h"

// ---- backend contract -------------------------------------------------------------------------

void upload_palette_range(int first, int count);
void adopt_system_colors();
int backend_open_window(HINSTANCE instance, int show_command);
void backend_create_buffers();
[[noreturn]] void backend_shutdown();
LRESULT CALLBACK backend_window_procedure(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam);

// ---- input, as the backends' window procedures feed it -----------------------------------------

int translate_input_message(const MSG* message);
int map_virtual_key(int virtual_key);
void queue_key(int code);
void queue_mouse_event(int kind, int x, int y, int time);
void update_mouse_state(int x, int y, int flags);

// ---- the frame's records ----------------------------------------------------------------------

extern HWND main_window;
extern HCURSOR hidden_cursor;
extern HCURSOR arrow_cursor;
extern HINSTANCE program_instance;

void load_cursors(HINSTANCE instance);
LRESULT apply_cursor_rule();  // the window procedures' answer to WM_SETCURSOR
int register_output_class(HINSTANCE instance);  // with backend_window_procedure

// Thrown by finish_shutdown, caught only by WinMain: reaching its handler is the resume.
struct ResumeToken {};

// The shutdown's common steps after the backend's own releases: post the quit message, show
// the arrow, dispatch until the quit message arrives, then resume at WinMain. Backends call
// close_sound_device, release their objects, then this.
[[noreturn]] void finish_shutdown();

// ---- the program frame (zorv/program.cpp, linked only into programs) ----------------------------

int split_command_line(char** argv, char* text);
