// The headless host's script: one action a line, `FRAME ACTION ARGS`, '#' starts a comment.
//   move X Y | press left|right | release left|right | key K | capture NAME | close |
//   deactivate | activate
// K is one character (an upper-case letter or a shifted symbol means Shift held) or a key
// name such as LEFT, UP, F1, NUMPAD5, RETURN, ESCAPE, SPACE, SHIFT.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

namespace stand_in {

struct ScriptAction {
  enum class Kind { move, press, release, key, capture, close, deactivate, activate };
  long frame = 0;
  Kind kind = Kind::close;
  int x = 0, y = 0;     // move
  bool left = true;     // press, release
  UINT virtual_key = 0; // key
  bool shift = false;   // key: hold Shift around it
  std::string name;     // capture
  int line = 0;
};

struct ScriptProblem {
  int line;
  std::string message;
};

// The actions in the order they take effect: by frame, in file order within a frame.
// Lines that cannot be read are left out and described in `problems`.
std::vector<ScriptAction> parse_script(const std::string& text,
                                       std::vector<ScriptProblem>* problems);

}  // namespace stand_in
