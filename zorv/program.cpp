// The program frame: WinMain with its resume point and the command line. Linked only into the
// programs (and the tests that run WinMain), so that the library alone never names app_main.
#include <cstring>

#include "platform/resume.h"
#include "zorv/backend.h"

namespace {

// Entry 0 and at most 19 words.
enum { ARGUMENT_CAPACITY = 20 };
// Chosen capacity: a longer command line is cut at 1023 characters.
enum { COMMAND_LINE_CAPACITY = 1024 };

// strncpy below fills all of it on every start, so a run never sees the previous one's words.
char command_line_buffer[COMMAND_LINE_CAPACITY];
char empty_argument[1] = "";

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

namespace {

struct ProgramStart {
  HINSTANCE instance;
  LPSTR command_line;
  int show_command;
};

// Steps 2 onwards of the start-up; the shutdown leaves it at any depth.
int start_program(void* start_record) {
  const ProgramStart& start = *static_cast<ProgramStart*>(start_record);
  frame_state.program_instance = start.instance;
  load_cursors(start.instance);
  if (!register_output_class(start.instance)) {
    show_arrow_cursor();
    return 0;
  }
  if (!backend_open_window(start.instance, start.show_command)) {
    show_arrow_cursor();
    return 0;
  }
  backend_create_buffers();

  const char* text = start.command_line != nullptr ? start.command_line : "";
  std::strncpy(command_line_buffer, text, COMMAND_LINE_CAPACITY - 1);
  command_line_buffer[COMMAND_LINE_CAPACITY - 1] = '\0';
  char* argv[ARGUMENT_CAPACITY];
  int argc = split_command_line(argv, command_line_buffer);
  return app_main(argc, argv);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  ProgramStart start{instance, command_line, show_command};
  // The resume point: once the window is destroyed and the shutdown complete, WinMain returns 0.
  return run_resumable(start_program, &start, 0);
}
