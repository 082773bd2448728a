// The SDL2 host: the stand-in's desktop in a real window. Internal to this folder and its
// tests. The stand-in reaches the host only through the seam (core/host.h: the Host calls;
// the start makes it, sdl_host.h); the host reaches the rest through user/host_input.h and
// the desktop it reads (core/core.h), and writes screenshots with the captures' PNG writer.
//
// A caller may rely on this: placement, pacing, the host's keys, virtual keys and screenshot
// names are plain functions of their arguments, needing neither a display nor SDL_Init, so
// tests call them as they are. layout_character_of reads SDL's keymap and SdlScreen a live
// window; take_screenshot reads the desktop's picture and writes one file. Everything runs on
// the program's one thread, and nothing here changes what the program or the simulated
// desktop see.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/host/present.h"
#include "platform/windows.h"

namespace stand_in {

// ---- where the picture goes in the window (sdl_view.cpp) ----------------------------------------

// Where the desktop's picture sits in the window, and how a pointer position in the window
// goes back to picture pixels.

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ViewRect&) const = default;
};

// The picture (pic_w x pic_h) in an output of out_w x out_h pixels, centred with its aspect
// kept: scaled by the largest whole factor that fits, so every pixel stays the same size; an
// output smaller than the picture gets it shrunk to fit instead.
ViewRect fit_picture(int pic_w, int pic_h, int out_w, int out_h);

// A point of the output back to the picture pixel under it (rounded down). Points left of or
// above the picture give negative values and points beyond it values past its size, as the
// platform reports pointer positions outside the client area.
void output_to_picture(const ViewRect& view, int pic_w, int pic_h, int out_x, int out_y, int* pic_x,
                       int* pic_y);

// A window coordinate to an output pixel (they differ on high-density displays).
int window_to_output(int coordinate, int window_size, int output_size);

// The other way: the output point at the middle of a picture pixel, and the window coordinate
// nearest an output pixel. Back through window_to_output and output_to_picture they give the
// same picture pixel wherever one window unit is no larger than a picture pixel.
void picture_to_output(const ViewRect& view, int pic_w, int pic_h, int pic_x, int pic_y, int* out_x,
                       int* out_y);
int output_to_window(int coordinate, int window_size, int output_size);

// The whole factor a window opens at: the largest at which the picture fits in three quarters
// of the area given (the display's usable area, in output pixels), and at least 1.
int opening_factor(int pic_w, int pic_h, int usable_w, int usable_h);

// Bounds of the factor a user may ask for.
constexpr int max_asked_factor = 8;

// KORVATH_SCALE's value as a factor: 0 when unset or empty (the opening factor then applies),
// -1 with *message set when it is not a whole number from 1 to max_asked_factor.
int asked_factor(const char* value, std::string* message);

// ---- pacing (sdl_pacing.cpp) --------------------------------------------------------------------

// The walk moves one step a frame and has no clock of its own, so the simulated display's rate
// (60 Hz unless the desktop's settings say otherwise), not the monitor's, decides how fast it
// goes.

// The simulated display's rate when the desktop's settings leave it to the host.
constexpr int simulated_refresh_hz = 60;

enum class PacingWay {
  unpaced,  // as fast as the program draws
  vsync,    // each frame held for a whole number of the monitor's refreshes
  timer,    // a timer at the simulated rate (presents may still wait for a refresh)
};

struct Pacing {
  PacingWay way = PacingWay::unpaced;
  int refreshes_per_frame = 0;  // vsync: the monitor refreshes that show one frame
  double frames_per_second = 0;
};

// simulated_hz: the display the program sees (0 unpaced). monitor_hz: what the monitor reports
// (0 when unknown). vsync: whether presents can wait for the monitor's refresh.
Pacing choose_pacing(int simulated_hz, int monitor_hz, bool vsync);

// ---- keys (sdl_keys.cpp) ------------------------------------------------------------------------

// SDL keys to the platform's virtual-key codes, and the character the user's keyboard layout
// types for a virtual key (for ToAscii).

// The virtual key of an SDL key, 0 when the system has no use for it. Letters follow the
// layout (the key that types 'q' is VK 'Q' wherever it sits), as on the platform; everything
// else follows the key's position. The keypad gives digits with Num Lock on and the
// navigation keys with it off.
UINT virtual_key_of(SDL_Scancode scancode, SDL_Keycode key, bool num_lock);

// Whether the platform reports this key as a system key (Alt held, Alt itself or F10).
bool is_system_key(UINT virtual_key, bool alt_held, bool ctrl_held);

// What a key does when it belongs to the host alone: Alt+Enter toggles full screen, Alt+S and
// PrintScreen take a screenshot, Alt+F switches full screen between "fill" and "sharp". A key
// that gives anything but none is the host's: it reaches the program neither as a virtual key
// nor as a character. (The keys that steer are the host's too: sdl_steer.h.)
enum class HostKey { none, toggle_full_screen, screenshot, switch_way };
HostKey host_key_of(SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers);

// The character (Western 8-bit code page) the current layout types for the key, with Shift
// when `shift`, or -1 when SDL's layout does not tell (the caller then uses a US layout).
int layout_character_of(UINT virtual_key, bool shift);

// ---- drawing into the window (sdl_screen.cpp) ---------------------------------------------------

// The picture's colours, scaled by whole factors (fit_picture) with black around it. Two ways,
// chosen when a window is attached. With a graphics driver that draws on a graphics processor,
// an SDL renderer scales a streaming texture. Without one (a driver that rasterizes on the
// processor, as under a virtual X server, or none), the picture is scaled straight into the
// window's own surface in one pass, which costs a fraction of going through a renderer.
// Either way only what changed since the last picture is converted and handed to the display
// (present.h); a picture the same as the last one hands over nothing.

struct FillState;  // sdl_fill.cpp

class SdlScreen {
 public:
  SdlScreen() = default;
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;
  ~SdlScreen() { detach(); }

  // want_vsync: presents may wait for the display. False (SDL_GetError tells) when the window
  // can be drawn into in neither way.
  bool attach(SDL_Window* window, bool want_vsync);
  void detach();
  bool attached() const { return window_ != nullptr; }

  // Draws the picture and presents it; a picture with no pixels shows black. The pixels are
  // read during the call only. `whole`: the window lost what it showed (it was exposed or
  // resized), so all of it is drawn and goes to the display again.
  void show(const ShownPicture& picture, bool whole = false);

  // Presents the picture last shown once more: a frame held for another refresh.
  void present_again();

  int picture_width() const { return width_; }
  int picture_height() const { return height_; }

  // Presents wait for the display's refresh.
  bool vsync() const { return vsync_; }

  // Where the picture is, and the size of the drawing area, in output pixels.
  ViewRect view() const;
  void output_size(int* width, int* height) const;

  // "fill" (sdl_fill.h, for full screen): the picture as large as the output allows in its
  // proportions, each pixel's block sharp inside; else whole factors as above.
  void set_fill(bool fill);
  bool fill() const { return fill_; }

 private:
  ViewRect place(int pic_w, int pic_h, int out_w, int out_h) const;
  // Returns the part of the surface drawn anew (empty when none).
  PixelRect fill_on_surface(const ShownPicture& p, const ViewRect& v, uint32_t* first, size_t pitch,
                            bool all);
  void copy_to_view(const ViewRect& v);
  bool attach_surface();
  void show_on_surface(const ShownPicture& p, bool whole);
  void show_with_renderer(const ShownPicture& p);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool vsync_ = false;
  int width_ = 0, height_ = 0;  // of the picture last shown
  PictureChanges changes_;
  IndexWords words_ = {};
  // The renderer way: the texture's pixels, kept so that only changed rows go up.
  std::vector<uint32_t> texture_pixels_;
  // The surface way: what the surface held last, so the black around the picture is drawn
  // only when the surface or the picture's place changes.
  SDL_Surface* drawn_surface_ = nullptr;
  int drawn_w_ = 0, drawn_h_ = 0;
  ViewRect drawn_view_;
  std::vector<int> column_source_;
  std::vector<PixelRect> bands_;
  std::vector<SDL_Rect> update_rects_;
  bool fill_ = false;
  std::shared_ptr<FillState> fill_state_;
};

// ---- screenshots (sdl_screenshot.cpp) -----------------------------------------------------------

// What the display shows, at its own size, as a PNG file in the user's pictures folder.

// Where screenshots go: xdg_pictures_dir when set, else HOME/Pictures when that folder
// exists, else the current folder ("."). Null or empty values count as unset.
std::string screenshot_folder(const char* xdg_pictures_dir, const char* home);

// korvath-YYYYMMDD-HHMMSS.png for that local time; attempt 2 and later add -2, -3, ... so a
// second screenshot within the same second keeps the first.
std::string screenshot_name(const std::tm& local_time, int attempt = 1);

// Writes the desktop's picture into the folder the environment gives and says on standard
// error where, or why it could not. Nothing else changes.
void take_screenshot();

// ---- the display (sdl_display.cpp) --------------------------------------------------------------

enum class SdlVideo { started, no_display, failed };
// SDL's video on the display the environment names (DISPLAY, WAYLAND_DISPLAY, or a driver in
// SDL_VIDEODRIVER): started; no_display where none is named and none `asked` for
// (KORVATH_HOST=sdl); failed, with SDL's reason in *error, where one is and cannot be opened.
SdlVideo start_sdl_video(bool asked, std::string* error);

// ---- window manager (x11_window_manager.cpp) ---------------------------------------------------

// Whether a window manager looks after the window's display: false only on an X display where
// none says it runs (a bare X server such as Xvfb). SDL makes a shown window full screen by
// asking the window manager and waiting up to 100 ms for it to act, which nothing would do
// there.
bool window_manager_runs(SDL_Window* window);

// ---- X11 guard (x11_send_errors.cpp) ------------------------------------------------------------

// SDL wakes its own event wait by sending an event to the program's window over a second
// connection to the X server. When the program destroys its window just after such an event
// (as it does once the user closes it), the server may carry out the destruction first and
// answer the late event with BadWindow; that answer is read when SDL closes the connection at
// exit, and Xlib's default answer to an error ends the process with status 1. This filter lets
// exactly that error pass and hands every other error on to Xlib's default handler.

// Installs the filter; must run before SDL starts its video, which keeps the handler it finds
// and puts it back when it closes its connections. Later calls do nothing.
void ignore_late_x11_send_errors();

}  // namespace stand_in
