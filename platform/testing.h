// The stand-in's test-only control surface: set up the desktop, script the user, inject
// faults, and observe what the program did. Tests and test programs include this; the system's
// own code never does. Defined by platform/standin/testing/, a library of its own that only
// test programs link: the programs users run carry none of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/ddraw/ddraw.h"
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
// The window system's names: "RegisterClassA", "CreateWindowExA", "GetDC" (the screen's or a
// window's device context is not obtained). DirectSound's: "DirectSoundCreate" and
// "DirectSound.SetCooperativeLevel" ("SetCooperativeLevel" alone is DirectDraw's).
void fail_call(const std::string& name, HRESULT code, bool always = false);
void clear_faults();

// How often a call was made since the reset (names as above: "Lock", "Unlock", "Flip", ...;
// the window system counts its calls under their own names, "PeekMessageA", "EndPaint", ...,
// and DirectSound's as "DirectSound.SetCooperativeLevel" and "DirectSound.Release").
int call_count(const std::string& name);

using stand_in::MessageBoxRecord;  // caption and text, as the program gave them
std::vector<MessageBoxRecord> message_boxes();

// Every message that reached a window procedure, in order (sent or dispatched).
using stand_in::LoggedMessage;  // window, message, wparam, lparam
std::vector<LoggedMessage> message_log();

// Pictures shown (paints of the main window and flips) since the reset.
int frames_shown();
// The captures taken by the script's `capture NAME`, in memory, by name.
using stand_in::Capture;  // name and picture
std::vector<Capture> captures();

// The user, directly (as the script would, but now): queue input for the main window.
void user_move(int x, int y);
void user_button(bool left, bool down);
// A key pressed and released (Shift held around it when `shift`); with `repeat`, only an
// auto-repeated key-down (bit 30 set) of a key already held.
void user_key(UINT virtual_key, bool shift = false, bool repeat = false);
// A key held down (a first press, or an auto-repeat when `repeat`), and let go.
void user_key_down(UINT virtual_key, bool repeat = false);
void user_key_up(UINT virtual_key);
void user_close();
void user_focus(bool gained);

// The names given to mmioOpenA since the reset, in order (as the program passed them).
std::vector<std::string> files_asked_for();

// State the program leaves behind.
bool pointer_visible();
HCURSOR current_cursor();
bool sound_device_exists();  // created and not yet released
bool main_window_alive();
int windows_created();

}  // namespace stand_in_testing

namespace stand_in_testing {

// DirectDraw's exclusive mode: the pages of the flipping chain (visible first; null while there
// is no chain or no back buffer), the mode's size, and whether the surfaces are lost.
struct ExclusivePages {
  const uint8_t* visible = nullptr;
  const uint8_t* back = nullptr;
  int width = 0;
  int height = 0;
  bool lost = false;
};
ExclusivePages exclusive_pages();

// The last display mode a program asked for (SetDisplayMode's arguments, failed or not).
using stand_in::DisplayModeRequest;  // width, height, bits_per_pixel
DisplayModeRequest last_display_mode_request();

// DirectDraw objects, surfaces and palettes handed out and not yet released.
int directdraw_objects_alive();

}  // namespace stand_in_testing
