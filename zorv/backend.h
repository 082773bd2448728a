// The library's side of a display backend, and the frame's internals the backends and the
// program frame share. Included by zorv/ and backend/ only; the application sees zorv/zorv.h.
//
// Who calls what:
//   - The library calls the backend operations below; exactly one backend defines them (and
//     the display operations of zorv/zorv.h) in each deliverable.
//   - The backend's window procedure calls back into the frame at shutdown
//     (`finish_shutdown`), which resumes at WinMain's resume point (zorv/program.cpp) and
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
LRESULT CALLBACK backend_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Test-only, in the backends' builds for the tests alone (KORVATH_TESTING): the backend back to
// its state at start, without calling the platform (a test's reset of the stand-in throws the
// platform's objects away).
void reset_backend_state();

// ---- input, as the backends' window procedures feed it -----------------------------------------

int translate_input_message(const MSG* message);
int map_virtual_key(int virtual_key);
void queue_key(int code);
void queue_mouse_event(int kind, int x, int y, int time);
void update_mouse_state(int x, int y, int flags);

// ---- the frame's records ----------------------------------------------------------------------

// The frame's records (frame.cpp): the one window, made by the backend's
// backend_open_window, and the instance WinMain was given.
struct FrameState {
  HWND main_window;
  HINSTANCE program_instance;
  int exit_status;  // what WinMain returns; set_exit_status, or app_main's own result
};
extern FrameState frame_state;
// The window class the frame registers; each backend creates main_window of this class.
extern const char output_class_name[];

// The pointer's shape (cursor.cpp): above 0 the arrow shows, at 0 or below the hidden cursor.
struct CursorState {
  HCURSOR hidden_cursor = nullptr;
  HCURSOR arrow_cursor = nullptr;
  int cursor_visibility = 1;
};
extern CursorState cursor_state;

void load_cursors(HINSTANCE instance);
LRESULT apply_cursor_rule();                    // the window procedures' answer to WM_SETCURSOR
int register_output_class(HINSTANCE instance);  // with backend_window_procedure

// The shutdown's common steps after the backend's own releases: post the quit message, show
// the arrow, dispatch until the quit message arrives, then resume at WinMain. Backends call
// close_sound_device, release their objects, then this.
[[noreturn]] void finish_shutdown();

// ---- the program frame (zorv/program.cpp, linked only into programs) ----------------------------

int split_command_line(char** argv, char* text);
