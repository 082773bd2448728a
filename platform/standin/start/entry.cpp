// The program's entry on this machine: main() starts the stand-in and calls WinMain with the
// command line the platform's start-up code would give (the arguments joined by single blanks,
// each quoted as the platform's shell quotes it, without the program's own name and the
// blanks after it).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/program_help.h"
#include "platform/standin/core/core.h"
#include "platform/standin/output/interrupt.h"
#include "platform/standin/output/output_file.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/start/start.h"
#include "platform/windows.h"

namespace {

// The keys of the window and the stand-in's settings, which --help lists after the program's
// own words (platform/program_help.h).
const char stand_in_help_text[] =
#include "words/stand_in_help.inc"
    ;

// An argument as Windows' shell writes it into a command line: in double quotes when it holds
// a blank, so that it stays one word; a quote inside is doubled. (An empty one stays empty and
// so is no word, as before.)
std::string command_line_word(const char* argument) {
  std::string word = argument;
  if (word.find_first_of(" \"") == std::string::npos) return word;
  std::string quoted = "\"";
  for (char c : word) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(program_help_text, argc > 0 && argv[0] ? argv[0] : "maze");
    std::fputs(stand_in_help_text, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korvath %s\n", stand_in::korvath_version);
    return 0;
  }
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += command_line_word(argv[i]);
  }
  // The platform's start-up code leaves no blank or control character at the start.
  size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ') ++start;
  line.erase(0, start);

  if (argc > 0 && argv[0]) stand_in::set_program_name(argv[0]);
  // The wall image the program is given is read, never written over by an output.
  if (argc == 2) stand_in::note_input_file(argv[1], "the wall image this walk reads");
  stand_in::catch_interruptions();
  if (!stand_in::start_from_environment()) return 1;
  static int instance_marker;
  int result =
      WinMain(reinterpret_cast<HINSTANCE>(&instance_marker), nullptr, line.data(), SW_SHOWDEFAULT);
  stand_in::finish();
  return result;
}
