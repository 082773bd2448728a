// The program frame: WinMain with its resume point, the command line, the window class, the
// library's screen start-up, and the shutdown's common steps.
//
// On the stand-in the resume is an unwinding, not a jump: finish_shutdown throws a token that
// only this file knows and WinMain catches, so every frame in between (application, library,
// backend and the stand-in's message calls) is left in the well-defined way. None of them
// catches it. On Windows an exception cannot leave a window procedure, so there the program runs
// on a fiber of its own and the resume switches back to WinMain's (platform/win32).
#include <cstring>

#include "zorv/sound.h"
#include "zorv/testing.h"
#include "zorv/zorv.h"
#ifdef _WIN32
#include "platform/win32/win32.h"
#endif

HWND main_window;
HINSTANCE program_instance;

namespace {

#ifndef _WIN32
// Thrown by the last shutdown step; reaching WinMain's handler is the resume.
struct ResumeToken {};
#endif

// Entry 0 and at most 19 words.
enum { ARGUMENT_CAPACITY = 20 };
// Chosen capacity: a longer command line is cut at 1023 characters.
enum { COMMAND_LINE_CAPACITY = 1024 };

char command_line_buffer[COMMAND_LINE_CAPACITY];
char empty_argument[1] = "";

const char output_class_name[] = "OutputWClass";

}  // namespace

int split_command_line(char** argv, char* text) {
  argv[0] = empty_argument;
  int count = 1;
  char* p = text;
  // Words past the 19th are ignored: the vector has room for no more.
  while (*p != '\0' && count < ARGUMENT_CAPACITY) {
    argv[count++] = p;
    while (*p != '\0' && *p != ' ') ++p;
    if (*p == ' ') {
      *p++ = '\0';
      while (*p == ' ') ++p;
    }
  }
  return count;
}

int register_output_class(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = backend_window_procedure;
  wc.hInstance = instance;
  wc.hIcon = fullscreen_build ? LoadIconA(instance, MAKEINTRESOURCEA(32512))
                              : LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = nullptr;  // the window procedure sets the cursor
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = output_class_name;
  ATOM atom = RegisterClassA(&wc);
  // The full-screen build goes on whatever: a failed registration shows when the window
  // cannot be created.
  if (fullscreen_build) return 1;
  return atom != 0 ? 1 : 0;
}

int screen_init() {
  adopt_system_colors();  // does nothing where the backend keeps a palette of its own
  load_default_colors(default_colors);
  clear_work_screen();
  present_screen();  // between the two clears, so both buffers start black
  clear_work_screen();
  show_arrow_cursor();
  set_pen_color(15);
  return 1;
}

void destroy_main_window() {
  DestroyWindow(main_window);
  // The destruction runs the shutdown, which does not come back. Reaching here means there was
  // no window to destroy, so nothing ran it: run it now, so that this call never returns.
  backend_shutdown();
}

void finish_shutdown() {
  PostQuitMessage(0);
  show_arrow_cursor();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
#ifdef _WIN32
  resume_program();
#else
  throw ResumeToken{};
#endif
}

namespace {

struct ProgramStart {
  HINSTANCE instance;
  LPSTR command_line;
  int show_command;
};

// Steps 2 onwards of the start-up; the shutdown leaves it at any depth.
int start_program(void* start_record) {
  const ProgramStart& start = *static_cast<ProgramStart*>(start_record);
  HINSTANCE instance = start.instance;
  LPSTR command_line = start.command_line;
  int show_command = start.show_command;
  program_instance = instance;
  load_cursors(instance);
  if (!register_output_class(instance)) {
    show_arrow_cursor();
    return 0;
  }
  if (!backend_open_window(instance, show_command)) {
    show_arrow_cursor();
    return 0;
  }
  backend_create_buffers();

  const char* text = command_line != nullptr ? command_line : "";
  std::strncpy(command_line_buffer, text, COMMAND_LINE_CAPACITY - 1);
  command_line_buffer[COMMAND_LINE_CAPACITY - 1] = '\0';
  char* argv[ARGUMENT_CAPACITY];
  int argc = split_command_line(argv, command_line_buffer);
  return app_main(argc, argv);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  ProgramStart start{instance, command_line, show_command};
#ifdef _WIN32
  // The resume point: a resume switches back here and WinMain returns 0.
  return run_resumable(start_program, &start, 0);
#else
  try {
    return start_program(&start);
  } catch (const ResumeToken&) {
    // The resume point: the window was destroyed and the shutdown is complete.
    return 0;
  }
#endif
}

void reset_frame_state() {
  main_window = nullptr;
  program_instance = nullptr;
  hidden_cursor = nullptr;
  arrow_cursor = nullptr;
  cursor_visibility = 1;
  forget_sound_device();
  std::memset(command_line_buffer, 0, sizeof command_line_buffer);
}
