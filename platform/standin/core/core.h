// The stand-in's core, its lowest part: the simulated display (the desktop) and its settings,
// the picture it shows, fault injection and call counts, what tests observe, the key tables
// and small helpers the other parts share. It calls nothing above it but the host (host.h).
// Internal to platform/standin/.
//
// The desktop's settings are fixed when the stand-in starts (from the environment, or by a
// test through platform/testing.h). What the desktop shows is either the main window's client
// area (a plain array of desktop pixel values) or, in exclusive mode, the visible page of
// DirectDraw's flipping chain. Hosts read the picture in place through shown_picture();
// desktop_picture() is a copy of it, for tests and screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace stand_in {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// As one word, 0xRRGGBB.
inline uint32_t packed(Rgb c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

enum class SoundSetting { present, absent, refuse };

struct DesktopSettings {
  int depth = 8;                 // bits per pixel x planes: 4, 8, 16, 24, 32
  bool hardware_palette = true;  // RC_PALETTE; only meaningful at 8
  int screen_width = 1024;
  int screen_height = 768;
  int dib_orientation = -1;  // WinG's recommended orientation: -1 top-down, 1 bottom-up
  SoundSetting sound = SoundSetting::present;
  int refresh_hz = -1;  // pacing: -1 the host's own, 0 unpaced, else Hz
};

// Reads KORVATH_DEPTH, KORVATH_SCREEN=WxH, KORVATH_DIB_ORIENTATION, KORVATH_SOUND,
// KORVATH_REFRESH; unset or malformed values keep the defaults (a malformed one is reported
// on standard error).
DesktopSettings settings_from_environment();

struct ClientSurface;

struct Desktop {
  DesktopSettings settings;
  // 8 bits with a palette: the system palette (static colours in 0-9 and 246-255 under
  // SYSPAL_STATIC). 4 bits: entries 0-15 hold the 16 fixed colours.
  Rgb system_palette[256];
  UINT palette_use = SYSPAL_STATIC;
  COLORREF sys_colors[COLOR_SYSTEM_COUNT];

  // Exclusive mode (DirectDraw): the desktop is mode_width x mode_height x 8 without static
  // colours and shows exclusive_page through system_palette.
  bool exclusive = false;
  int mode_width = 0;
  int mode_height = 0;
  const uint8_t* exclusive_page = nullptr;
  // Otherwise the client area of the main window, which the window system keeps up to date
  // (null while there is none).
  const ClientSurface* main_window_surface = nullptr;

  bool program_active = false;  // the program's window has the focus
};

Desktop& desktop();

// True on an 8-bit desktop with a hardware palette (and always in exclusive mode).
bool palette_device();
// NUMCOLORS of the screen: 20 (static) or 2 (no static) at 8 bits with a palette, 16 at 4 bits,
// -1 otherwise.
int desktop_num_colors();
// The 20 static colours into entries 0-9 and 246-255 (or only 0 and 255 under NOSTATIC).
void reset_system_palette();
// Tells the host that the system palette changed (a palette change alone repaints).
void system_palette_changed();

// Turns a colour into the value the desktop holds: on the palette desktop the system entry of
// index `index` when it has exactly that colour, else an exact match, else the nearest; 4 bits:
// the nearest of the 16; 16 bits: 5-6-5; 8 bits without palette, 24, 32: 0xRRGGBB.
uint32_t desktop_value(int index, Rgb colour);
// The colour a desktop value shows.
Rgb desktop_colour(uint32_t value);

// True where the desktop holds palette indices: the palette desktop (and exclusive mode) and
// the 4-bit desktop. The others hold colours.
bool indexed_desktop();

// The client area of a window as the desktop holds it, row 0 first. An indexed desktop holds
// a byte a pixel, the others a 32-bit value (5-6-5 at 16 bits, else 0xRRGGBB); a surface has
// exactly one of the two, width x height long, and the other empty.
struct ClientSurface {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
  std::vector<uint32_t> values;
};
// Makes `surface` width x height, black, in the form the desktop holds now.
void clear_surface(ClientSurface& surface, int width, int height);
// Brings a surface made on another desktop (before or during exclusive mode) into the form
// the desktop holds now, each pixel keeping its value.
void match_desktop(ClientSurface& surface);
// The value of pixel i, whichever form the surface has.
uint32_t surface_value(const ClientSurface& surface, size_t i);

// What the display shows now, read in place: nothing copied, nothing allocated. The pointers
// stay valid until the program runs again. Either `indices` (an indexed surface or exclusive
// mode's page), shown through `colours`, or `values`, which show themselves (value_colour).
struct ShownPicture {
  int width = 0;
  int height = 0;
  const uint8_t* indices = nullptr;  // width x height, row 0 first
  const uint32_t* values = nullptr;  // width x height, row 0 first
  bool five_six_five = false;        // values: 16-bit desktop
  uint32_t colours[256] = {};        // indices: the colour (0xRRGGBB) each one shows
};
// An empty picture (0 x 0) when nothing is shown.
void shown_picture(ShownPicture* out);

// The colour (0xRRGGBB) a desktop value shows on a desktop of colours.
inline uint32_t value_colour(uint32_t value, bool five_six_five) {
  if (!five_six_five) return value & 0xFFFFFF;
  uint32_t r = value >> 11 & 31, g = value >> 5 & 63, b = value & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The picture the display shows now, for captures and tests: width, height, colours
// (0xRRGGBB, row 0 first) and the displayed bytes (palette indices on 4- and 8-bit desktops,
// 2 bytes little-endian 5-6-5 at 16 bits, 3 bytes RGB otherwise).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> raw;
};
// In one pass from what is shown, into the vectors `picture` already has (so a picture kept
// from one capture to the next allocates nothing).
void take_picture(Picture* picture);
Picture desktop_picture();

// ---- faults and call counts (faults.cpp) -------------------------------------------------------

// Fault injection shared by every part of the stand-in: a call named `name` ("Lock",
// "CreateSurface", "DirectSoundCreate", ...) returns the code a test asked for. Returns true
// and sets *code when a fault is due (consuming a one-shot fault).
bool fault_due(const char* name, HRESULT* code);
// Counts a call by name, for tests.
void count_call(const char* name);
// The two in one, for the calls that can be made to fail: counts the call, then tells
// whether a fault is due.
bool injected(const char* name, HRESULT* code);

struct Fault {
  std::string name;
  HRESULT code;
  bool always;
};
// The faults tests asked for (stand_in_testing's fail_call) and the calls counted.
struct CallRecord {
  std::vector<Fault> faults;
  std::map<std::string, int, std::less<>> counts;
};
CallRecord& call_record();

// ---- what tests observe ------------------------------------------------------------------------

// Kept only while `recording`, which the tests' reset turns on: a program run keeps nothing
// that nobody reads. The counts are kept always (they do not grow).
struct MessageBoxRecord {
  std::string caption;  // Western 8-bit code page, as the program gave it
  std::string text;
};
struct LoggedMessage {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
struct Capture {
  std::string name;
  Picture picture;
};

struct Observations {
  bool recording = false;
  std::vector<LoggedMessage> message_log;
  std::vector<MessageBoxRecord> message_boxes;
  std::vector<Capture> captures;
  std::vector<std::string> files_asked_for;
  int frames_shown = 0;
  int windows_created = 0;
};

Observations& observations();

// ---- the desktop's start (desktop.cpp) ----------------------------------------------------------

// The desktop with these settings, as a program's start (start/start.h) and each test's reset
// give it; the first use of desktop() starts it from the environment.
void start_desktop(const DesktopSettings& settings);

// ---- key tables (ToAscii and the headless script) ----------------------------------------------

// Set 1 scan code of a key (0 when unknown).
UINT scan_code_of(UINT virtual_key);
// A key name such as LEFT, F1, NUMPAD5, RETURN (any case); 0 when unknown.
UINT key_from_name(const std::string& name);
// The name key_from_name reads back as this key ("" when the key has none).
std::string key_name(UINT virtual_key);
// The key typing `c` on a US layout; false when no key types it.
bool key_for_character(char c, UINT* virtual_key, bool* shift);
// The character a key types on a US layout, or 0.
int us_layout_character(UINT virtual_key, bool shift);

// The version the programs give (--version) and recordings name: the project's, from the build.
constexpr const char korvath_version[] = KORVATH_VERSION_TEXT;

// ---- small helpers -----------------------------------------------------------------------------

// A whole decimal number in [low, high], all of `text` (no blanks); false otherwise.
bool parse_number(const std::string& text, long low, long high, long* out);
// A setting from the environment, read by one rule for all: the blanks around the value go;
// "" when it is not set (or only blanks).
std::string setting_value(const char* name);
// Whether a variable is set to anything (a file name, kept as it is).
bool setting_is_set(const char* name);
// The squared distance of two colours, for nearest-colour searches.
int colour_distance(Rgb a, Rgb b);

}  // namespace stand_in
