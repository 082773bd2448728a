// The headless host: no window, deterministic. It shows nothing, counts frames (pictures that
// reached the display), plays the script, writes captures and logs message boxes.
//
// The frame clock is the number of frames shown, except that while the program waits for
// input and nothing is due it jumps to the next scripted action; once the script is used up a
// wait closes the window (and, with no window left, posts WM_QUIT), so every run ends.
//
// The script: one action a line, `FRAME ACTION ARGS`, '#' starts a comment.
//   move X Y | press left|right | release left|right | key K | capture NAME | close |
//   deactivate | activate
// K is one character (an upper-case letter or a shifted symbol means Shift held) or a key
// name such as LEFT, UP, F1, NUMPAD5, RETURN, ESCAPE, SPACE, SHIFT.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/standin/host/host.h"

namespace stand_in {

// The user at the pointer and keyboard, as the script (or a test) acts: keeps the pointer
// position and the buttons held, so each pointer message carries the current button flags.
struct ScriptedUser {
  int x = 0, y = 0;
  WPARAM buttons = 0;
  void move(int to_x, int to_y);
  void button(bool left, bool down);
  void key_down(UINT virtual_key, bool repeat);
  void key_up(UINT virtual_key);
  // Down and up, with Shift held around it when `shift`.
  void key(UINT virtual_key, bool shift);
};

struct HeadlessOptions {
  std::string script;        // the script's text
  std::string script_name;   // for reports ("" : given by a test)
  std::string capture_dir;   // "" : captures are kept in memory only
  // Real runs only: once the script is used up, close the window after this many more frames
  // even if the program never waits (a walk that polls forever); 0: never.
  long close_after_frames = 0;
};

std::unique_ptr<Host> make_headless_host(const HeadlessOptions& options);
// The user of the headless host in use, or null when another host runs.
ScriptedUser* headless_user();

// ---- the script (script.cpp) ---------------------------------------------------------------------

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

// ---- captures (capture.cpp): NAME.png (colour) and NAME.raw (the displayed bytes) ----------------

// False, with a reason in *error, when a file cannot be written.
bool write_png(const std::string& path, const Picture& picture, std::string* error);
bool write_raw(const std::string& path, const Picture& picture, std::string* error);

}  // namespace stand_in
