// The stand-in's test-only control surface: set up the desktop, script the user, inject
// faults, and observe what the program did. Tests and test programs include this; the system's
// own code never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/windows.h"

namespace stand_in_testing {

// Throws everything away and starts a fresh stand-in on the headless host with these desktop
// settings and this script (the grammar of KORVATH_SCRIPT, given as text). capture_dir: where
// `capture` writes (empty: captures are kept in memory only, see captures()).
void reset(const stand_in::DesktopSettings& settings = {}, const std::string& script = "",
           const std::string& capture_dir = "");

// Fault injection: the named call ("DirectDrawCreate", "SetCooperativeLevel", "Lock", "Flip",
// "DirectSoundCreate", "CreateWindowExA", "RegisterClassA", ...) returns `code` (for calls
// that return a handle or BOOL: fails) once, or every time when `always`.
void fail_call(const std::string& name, HRESULT code, bool always = false);
void clear_faults();

// How often a call was made since the reset (names as above: "Lock", "Unlock", "Flip", ...).
int call_count(const std::string& name);

struct MessageBoxRecord {
  std::string caption;  // Western 8-bit code page, as the program gave it
  std::string text;
};
std::vector<MessageBoxRecord> message_boxes();

// Every message that reached a window procedure, in order (sent or dispatched).
struct LoggedMessage {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<LoggedMessage> message_log();

// Pictures shown (paints of the main window and flips) since the reset.
int frames_shown();
// The captures taken by the script's `capture NAME`, in memory, by name.
struct Capture {
  std::string name;
  stand_in::Picture picture;
};
std::vector<Capture> captures();

// The user, directly (as the script would, but now): queue input for the main window.
void user_move(int x, int y);
void user_button(bool left, bool down);
void user_key(UINT virtual_key, bool shift = false, bool repeat = false);
void user_close();
void user_focus(bool gained);

// State the program leaves behind.
bool pointer_visible();
HCURSOR current_cursor();
bool sound_device_exists();      // created and not yet released
bool main_window_alive();
int windows_created();

}  // namespace stand_in_testing
