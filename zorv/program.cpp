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

// Words are cut at blanks, as ever; a double-quoted part of a word keeps its blanks and loses
// its quotes, as Windows gives a dropped file or an "Open with" name ("C:\My Pictures\a.gif").
// Within quotes two quotes in a row stand for one quote character (no Windows file name has
// one; the stand-in's main writes them so). Backslashes are ordinary: they are the paths'
// separators. The words are rewritten in place: a word never grows.
int split_command_line(char** argv, char* text) {
  argv[0] = empty_argument;
  int count = 1;
  char* read = text;
  // Words past the 19th are ignored: the vector has room for no more.
  while (*read != '\0' && count < ARGUMENT_CAPACITY) {
    char* write = read;
    argv[count++] = write;
    bool quoted = false;
    while (*read != '\0' && (quoted || *read != ' ')) {
      if (*read != '"') {
        *write++ = *read++;
      } else if (quoted && read[1] == '"') {
        *write++ = '"';
        read += 2;
      } else {
        quoted = !quoted;
        ++read;
      }
    }
    const char stop = *read;  // a blank or the end; write never passes read
    *write = '\0';
    if (stop == ' ') {
      ++read;
      while (*read == ' ') ++read;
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
