// The program frame: WinMain with its resume point and the command line. Linked only into the
// programs (and the tests that run WinMain), so that the library alone never names app_main.
#include <cstring>

#include "platform/failure_report.h"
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

// Steps 2 onwards of the start-up; the shutdown leaves it at any depth. A start that cannot
// go on ends with status 1: it failed, and whoever started the program should know.
int start_program(void* start_record) {
  const ProgramStart& start = *static_cast<ProgramStart*>(start_record);
  frame_state.program_instance = start.instance;
  load_cursors(start.instance);
  if (!register_output_class(start.instance) ||
      !backend_open_window(start.instance, start.show_command)) {
    show_arrow_cursor();
    set_exit_status(1);
    return 1;
  }
  backend_create_buffers();
  // Buffers the backend could not make: it set the status; the window goes, as at any end.
  if (frame_state.exit_status != 0) destroy_main_window();

  const char* text = start.command_line != nullptr ? start.command_line : "";
  std::strncpy(command_line_buffer, text, COMMAND_LINE_CAPACITY - 1);
  command_line_buffer[COMMAND_LINE_CAPACITY - 1] = '\0';
  char* argv[ARGUMENT_CAPACITY];
  int argc = split_command_line(argv, command_line_buffer);
  set_exit_status(app_main(argc, argv));
  return frame_state.exit_status;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  ProgramStart start{instance, command_line, show_command};
  set_exit_status(0);
  text_state.lines_length = 0;  // a report is about this run only
  // The resume point: once the window is destroyed and the shutdown complete, WinMain returns
  // the status, 0 unless a failure set it.
  run_resumable(start_program, &start, 0);
  // What the program said before a failed start (a wall image it could not load), now that
  // no window shows it.
  if (frame_state.exit_status != 0 && text_state.lines_length > 0) {
    text_state.lines[text_state.lines_length - 1] = '\0';  // the last newline
    report_failed_start(text_state.lines);
  }
  return frame_state.exit_status;
}
