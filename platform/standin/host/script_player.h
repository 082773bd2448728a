// Playing a script: the headless host's, the SDL host's when KORVATH_SCRIPT drives its window,
// and the web page's for a shared walk. The user it moves posts through user/host_input.h, as
// a host's own user does.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/host/script.h"
#include "platform/windows.h"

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

// The frame clock and the actions due at it. The clock counts the pictures shown, except that
// while the program waits and nothing is due, jump() moves it on to the next action. An action
// takes effect at the first picture_shown, run_due or jump at which the clock has reached its
// frame: at the picture, before the program looks at its input again.
class ScriptPlayer {
 public:
  // announce: say on standard error when a capture is taken (the SDL host, whose window is
  // then watched from outside).
  ScriptPlayer(Script script, std::string capture_dir, bool announce);
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  ScriptedUser user;

  void picture_shown();
  void run_due();
  void jump();
  bool used_up() const { return script_.actions.empty(); }
  long clock() const { return clock_; }
  // What a recorded keyboard layout types for the key (-1 when the script does not say).
  int layout_character(UINT virtual_key, bool shift) const;

 private:
  void perform_next();
  void perform(const ScriptAction& a);
  void capture(const std::string& name);

  Script script_;  // the actions still to come: each goes once performed
  long clock_ = 0;
  std::string capture_dir_;
  bool announce_ = false;
  std::vector<int> layout_;  // per virtual key: plain | shifted << 8, or -1
  Picture captured_;         // the last capture's, kept for the next
};

// The end of a recorded walk, taken off: the right button or the close that ended it, and what
// came in after it (walk_end.cpp). Returns the frame it came at, -1 when the actions do not
// end so. A walk shared as a link plays up to there, and the visitor walks on from there.
long take_walk_end(std::deque<ScriptAction>* actions);

// Makes the capture folder (and its parents); false, said on standard error, when it cannot.
bool ensure_capture_folder(const std::string& dir);

}  // namespace stand_in
