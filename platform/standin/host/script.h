// The script of a scripted user (KORVATH_SCRIPT, and a recording, which is one): one action a
// line, `FRAME ACTION ARGS`, '#' starts a comment.
//   move X Y | press left|right [X Y] | release left|right [X Y] | key K |
//   keydown K [repeat] [system] [layout PLAIN SHIFTED] | keyup K [system] | capture NAME |
//   close | deactivate | activate
// K is one character (for `key`, an upper-case letter or a shifted symbol means Shift held)
// or a key name such as LEFT, UP, F1, NUMPAD5, RETURN, ESCAPE, SPACE, SHIFT; keydown and
// keyup also take VKn for any virtual key. `key` presses and releases; keydown and keyup are
// one message each, as a recording (KORVATH_RECORD) writes them: `system` for a key pressed
// with Alt, `layout` for the characters the user's keyboard layout typed with the key where
// they are not the US layout's. A press or release with X Y happens there without a move.
//
// The one reader of scripts for every host: it takes the text in pieces as they are read and
// keeps only the actions, 16 bytes each, never the text. A bad line is reported and skipped,
// never fatal: the rest of the run still means something. Bounds: a frame beyond what 24 hours
// at the recorded rate reach, a line holding a control byte, a capture name that is no safe
// file name are bad lines; a word is quoted in a report escaped and cut to 80 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace stand_in {

struct ScriptAction {
  enum class Kind : uint8_t {
    move,
    press,
    release,
    key,
    key_down,
    key_up,
    capture,
    close,
    deactivate,
    activate
  };
  int32_t frame = 0;
  // move; press and release when `at`: where the pointer is. key_down with `layout`: the
  // characters the user's layout typed with the key, x without Shift, y with it. capture: the
  // name's place in Script::names, in x.
  int32_t x = 0, y = 0;
  Kind kind = Kind::close;
  uint8_t virtual_key = 0;  // key, key_down, key_up
  bool left : 1 = true;     // press, release
  bool at : 1 = false;      // press, release: the pointer is at x, y (no move message)
  bool shift : 1 = false;   // key: hold Shift around it
  bool repeat : 1 = false;  // key_down: an auto-repeat
  bool system : 1 = false;  // key_down, key_up: a system key message (Alt held)
  bool layout : 1 = false;  // key_down: x and y say the characters
};

struct ScriptProblem {
  long line;
  std::string message;
};

struct Script {
  // In the order they take effect: by frame, in file order within a frame.
  std::deque<ScriptAction> actions;
  std::vector<std::string> names;       // capture names
  std::string first_line;               // a recording's header, for what it says of its making
  std::vector<ScriptProblem> problems;  // the first max_reported_problems bad lines
  long bad_lines = 0;                   // all of them

  const std::string& name_of(const ScriptAction& a) const {
    return names[static_cast<size_t>(a.x)];
  }
};

// A report names this many bad lines, then how many more there were.
constexpr size_t max_reported_problems = 20;
// The longest walk a script describes: a day.
constexpr long max_script_seconds = 24L * 60 * 60;
// Capture names become file names: this long at most.
constexpr size_t max_capture_name = 100;

// Reads a script from pieces of its text in order, split anywhere.
class ScriptReader {
 public:
  ScriptReader();
  void feed(const char* data, size_t size);
  // The end of the text: the script, its actions in order.
  Script finish();

  struct Word {
    std::string text;  // what is kept of it
    size_t length = 0;
  };

 private:
  void end_word();
  void end_line();
  void take_line();

  Script script_;
  long line_ = 1;
  long frame_limit_;
  bool sorted_ = true;
  std::vector<Word> words_;
  size_t word_count_ = 0;
  bool in_word_ = false, in_comment_ = false;
  int control_byte_ = -1;  // the first in the line
  bool first_line_open_ = true;
};

// The whole text at once.
Script parse_script(const std::string& text);

// The file KORVATH_SCRIPT names, read in pieces: only a regular file of at most 64 MiB (so
// that a FIFO, a device or a folder can neither block nor go on forever). False, said on
// standard error, when it cannot be read.
bool read_script_file(const char* path, Script* script);

// The bad lines on standard error: `name line N: MESSAGE; line skipped`, at most
// max_reported_problems of them, then how many more.
void report_script_problems(const Script& script, const std::string& name);

// KORVATH_SCRIPT for a host that plays it: read, its bad lines reported, and what differs from
// the recording's making said. False when none is set or it cannot be read.
bool script_from_environment(Script* script, std::string* name, int refresh_hz);

}  // namespace stand_in
