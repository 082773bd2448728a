// The frame's library part: the window class, the library's screen start-up, and the
// shutdown's common steps. WinMain and its resume point are in program.cpp; how the resume is
// carried out is the platform's (platform/resume.h).
#include "platform/resources.h"
#include "platform/resume.h"
#include "zorv/backend.h"

FrameState frame_state;

const char output_class_name[] = "OutputWClass";

int register_output_class(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = backend_window_procedure;
  wc.hInstance = instance;
  wc.hIcon = fullscreen_build() ? LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_ICON_RESOURCE))
                                : LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = nullptr;  // the window procedure sets the cursor
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = output_class_name;
  ATOM atom = RegisterClassA(&wc);
  // The full-screen build goes on whatever: a failed registration shows when the window
  // cannot be created.
  if (fullscreen_build()) return 1;
  return atom != 0 ? 1 : 0;
}

int screen_init() {
  adopt_system_colors();  // does nothing where the backend keeps a palette of its own
  load_default_colors(palette_state.default_colors);
  clear_work_screen();
  present_screen();  // between the two clears, so both buffers start black
  clear_work_screen();
  show_arrow_cursor();
  set_pen_color(15);
  return 1;
}

void destroy_main_window() {
  DestroyWindow(frame_state.main_window);
  // The destruction runs the shutdown, which does not come back. Reaching here means there was
  // no window to destroy, so nothing ran it: run it now, so that this call never returns.
  backend_shutdown();
}

void set_exit_status(int status) { frame_state.exit_status = status; }

void finish_shutdown() {
  PostQuitMessage(0);
  show_arrow_cursor();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  resume_program();
}
