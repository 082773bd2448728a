// The stand-in's simulated display (the desktop) and the pieces of the window system that the
// GDI palette manager, WinG and DirectDraw parts of the stand-in share. Internal to platform/:
// nothing outside platform/ and tests includes this.
//
// The desktop's settings are fixed when the stand-in starts (from the environment, or by a
// test through platform/testing.h). What the desktop shows is either the main window's client
// area (a plain array of desktop pixel values) or, in exclusive mode, the visible page of
// DirectDraw's flipping chain. Hosts read the picture through desktop_picture().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace stand_in {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

enum class SoundSetting { present, absent, refuse };

struct DesktopSettings {
  int depth = 8;                // bits per pixel x planes: 4, 8, 16, 24, 32
  bool hardware_palette = true; // RC_PALETTE; only meaningful at 8
  int screen_width = 1024;
  int screen_height = 768;
  int dib_orientation = -1;     // WinG's recommended orientation: -1 top-down, 1 bottom-up
  SoundSetting sound = SoundSetting::present;
  int refresh_hz = -1;          // pacing: -1 the host's own, 0 unpaced, else Hz
};

// Reads KORVATH_DEPTH, KORVATH_SCREEN=WxH, KORVATH_DIB_ORIENTATION, KORVATH_SOUND,
// KORVATH_REFRESH; unset or malformed values keep the defaults (a malformed one is reported
// on standard error).
DesktopSettings settings_from_environment();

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

// The client area of a window as the desktop holds it.
struct ClientSurface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // desktop values, row 0 first
};
// The client surface behind a window's device context (BeginPaint/GetDC of a window), or null
// for the screen's device context or an unknown one.
ClientSurface* client_surface_of(HDC dc);
HWND window_of(HDC dc);
// The program's main window: the first top-level window still alive (null when none).
HWND main_window();

// Copies an 8-bit DIB into a client surface, turning each byte through `table` into desktop
// values (the identity case on the palette desktop, where table[i] equals system entry i, is a
// straight copy). src rows: top_down tells the memory order. dst rectangle is clipped to the
// surface. Scales by integer factor `zoom` (1 or 2).
void blit_8bit(ClientSurface& dst, int dst_x, int dst_y, const uint8_t* bits, int src_width,
               int src_height, bool top_down, const RGBQUAD* table, int zoom);

// The picture the display shows now, for hosts and captures: width, height, colours (0xRRGGBB,
// row 0 first) and the displayed bytes (palette indices on 4- and 8-bit desktops, 2 bytes
// little-endian 5-6-5 at 16 bits, 3 bytes RGB otherwise).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> raw;
};
Picture desktop_picture();

// Sends a message to every top-level window (WM_PALETTECHANGED after a realization).
void send_to_top_level_windows(UINT message, WPARAM wparam, LPARAM lparam);
// Called when the program's focus changes, after WM_ACTIVATEAPP was sent (DirectDraw loses
// its surfaces there).
void add_focus_listener(void (*listener)(bool active));
// The stand-in's parts keep state of their own; reset() of platform/testing.h calls these.
void add_reset_listener(void (*listener)());

// A picture reached the display (a paint of the main window ended, or a flip): the host shows
// it, counts a frame and paces.
void frame_shown();

// Fault injection shared by every part of the stand-in: a call named `name` ("Lock",
// "CreateSurface", "DirectSoundCreate", ...) returns the code a test asked for. Returns true
// and sets *code when a fault is due (consuming a one-shot fault).
bool fault_due(const char* name, HRESULT* code);
// Counts a call by name, for tests.
void count_call(const char* name);

}  // namespace stand_in
