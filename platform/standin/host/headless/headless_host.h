// The headless host: no window, deterministic. It shows nothing, counts frames (pictures that
// reached the display), plays the script, writes captures and logs message boxes.
//
// The frame clock is the number of frames shown, except that while the program waits for
// input and nothing is due it jumps to the next scripted action; once the script is used up a
// wait closes the window (and, with no window left, posts WM_QUIT), so every run ends.
//
// The script: one action a line, `FRAME ACTION ARGS`, '#' starts a comment.
//   move X Y | press left|right [X Y] | release left|right [X Y] | key K |
//   keydown K [repeat] [system] [layout PLAIN SHIFTED] | keyup K [system] | capture NAME |
//   close | deactivate | activate
// K is one character (for `key`, an upper-case letter or a shifted symbol means Shift held)
// or a key name such as LEFT, UP, F1, NUMPAD5, RETURN, ESCAPE, SPACE, SHIFT; keydown and
// keyup also take VKn for any virtual key. `key` presses and releases; keydown and keyup are
// one message each, as a recording (KORVATH_RECORD) writes them: `system` for a key pressed
// with Alt, `layout` for the characters the user's keyboard layout typed with the key where
// they are not the US layout's. A press or release with X Y happens there without a move.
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

// The file KORVATH_SCRIPT names, as text; false (said on standard error) when it cannot be read.
bool read_script_file(const char* path, std::string* text);

// ---- the script (script.cpp) ---------------------------------------------------------------------

struct ScriptAction {
  enum class Kind {
    move, press, release, key, key_down, key_up, capture, close, deactivate, activate
  };
  long frame = 0;
  Kind kind = Kind::close;
  int x = 0, y = 0;     // move; press and release when `at`
  bool left = true;     // press, release
  bool at = false;      // press, release: the pointer is at x, y (no move message)
  UINT virtual_key = 0; // key, key_down, key_up
  bool shift = false;   // key: hold Shift around it
  bool repeat = false;  // key_down: an auto-repeat
  bool system = false;  // key_down, key_up: a system key message (Alt held)
  // key_down: the characters the user's layout typed with that key, without and with Shift
  // (-1: the US layout's)
  int layout_plain = -1, layout_shifted = -1;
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

// ---- playing a script (script_player.cpp): the headless host's, and the SDL host's when
// KORVATH_SCRIPT drives its window ------------------------------------------------------------------

// The frame clock and the actions due at it. The clock counts the pictures shown, except that
// while the program waits and nothing is due, jump() moves it on to the next action. An action
// takes effect at the first picture_shown, run_due or jump at which the clock has reached its
// frame: at the picture, before the program looks at its input again.
class ScriptPlayer {
 public:
  // announce: say on standard error when a capture is taken (the SDL host, whose window is
  // then watched from outside).
  ScriptPlayer(std::vector<ScriptAction> actions, std::string capture_dir, bool announce);
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  ScriptedUser user;

  void picture_shown();
  void run_due();
  void jump();
  bool used_up() const { return next_ == actions_.size(); }
  long clock() const { return clock_; }
  // What a recorded keyboard layout types for the key (-1 when the script does not say).
  int layout_character(UINT virtual_key, bool shift) const;

 private:
  void perform(const ScriptAction& a);
  void capture(const std::string& name);

  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  long clock_ = 0;
  std::string capture_dir_;
  bool announce_ = false;
  std::vector<int> layout_;  // per virtual key: plain | shifted << 8, or -1
  Picture captured_;         // the last capture's, kept for the next
};

// The end of a recorded walk, taken off: the right button or the close that ended it, and what
// came in after it (walk_end.cpp). Returns the frame it came at, -1 when the actions do not
// end so. A walk shared as a link plays up to there, and the visitor walks on from there.
long take_walk_end(std::vector<ScriptAction>* actions);

// Makes the folder (and its parents); false, said on standard error, when it cannot.
bool ensure_capture_folder(const std::string& dir);

// ---- captures (capture.cpp): NAME.png (colour) and NAME.raw (the displayed bytes) ----------------

// False, with a reason in *error, when a file cannot be written.
bool write_png(const std::string& path, const Picture& picture, std::string* error);
bool write_raw(const std::string& path, const Picture& picture, std::string* error);

}  // namespace stand_in
