// The headless host: no window, deterministic. It shows nothing, counts frames (pictures that
// reached the display), plays the script, writes captures and logs message boxes.
//
// The frame clock is the number of frames shown, except that while the program waits for
// input and nothing is due it jumps to the next scripted action; once the script is used up a
// wait closes the window (and, with no window left, posts WM_QUIT), so every run ends.
//
// The script's grammar and reader: host/script.h; its player, which the other hosts use too:
// host/script_player.h.
#pragma once

#include <memory>
#include <string>

#include "platform/standin/core/host.h"
#include "platform/standin/host/script.h"
#include "platform/standin/host/script_player.h"

namespace stand_in {

struct HeadlessOptions {
  Script script;            // what the user does (its bad lines already reported)
  std::string capture_dir;  // "" : captures are kept in memory only
  // Real runs only: once the script is used up, close the window after this many more frames
  // even if the program never waits (a walk that polls forever); 0: never.
  long close_after_frames = 0;
};

std::unique_ptr<Host> make_headless_host(HeadlessOptions options);
// From the environment (KORVATH_SCRIPT, KORVATH_CAPTURE). `script_needed`: null, having said
// why, when there is no script to play.
std::unique_ptr<Host> make_headless_host(bool script_needed = false);
// The user of the headless host in use, or null when another host runs.
ScriptedUser* headless_user();

}  // namespace stand_in
