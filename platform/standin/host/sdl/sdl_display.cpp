// Opening SDL's video on the display the environment names (see sdl.h).
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/standin/host/sdl/sdl.h"

namespace stand_in {

namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// SDL's video on a driver that draws somewhere; "" when it runs, else SDL's reason.
std::string try_sdl_video(bool driver_named) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return SDL_GetError();
  const char* driver = SDL_GetCurrentVideoDriver();
  // With every real driver failing, SDL settles for one that draws nowhere: taken only when
  // the user names it.
  bool draws_nowhere = !driver_named && driver &&
                       (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
  std::string error;
  if (draws_nowhere)
    error = "SDL found no video driver but one that draws nowhere";
  else if (SDL_GetNumVideoDisplays() < 1)
    error = SDL_GetError();
  if (error.empty()) return "";
  SDL_Quit();
  return error;
}

}  // namespace

SdlVideo start_sdl_video(bool asked, std::string* error) {
  bool driver_named = set("SDL_VIDEODRIVER");
  bool x = set("DISPLAY"), wayland = set("WAYLAND_DISPLAY");
  if (!driver_named && !x && !wayland && !asked) return SdlVideo::no_display;
  // Ctrl+C and the like are the stand-in's (interrupt.h); the program's own window decides on
  // closing.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Scaled pixels stay exact.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A click that activates a Windows window still reaches it; SDL's X11 driver would drop a
  // click that comes within 10 ms of the window gaining focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (x) ignore_late_x11_send_errors();
  // An X server with no client left resets itself (Xvfb does, between the tests' clients) and
  // hangs up on a client that connects meanwhile: a display that is there is tried again
  // for a little while before it counts as failed.
  std::string why = try_sdl_video(driver_named);
  int pause_ms = 20;
  for (int attempt = 1; !why.empty() && (x || wayland || driver_named) && attempt <= 6; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    pause_ms *= 2;
    why = try_sdl_video(driver_named);
  }
  if (why.empty()) return SdlVideo::started;
  if (!driver_named) {
    // SDL's own word on the display named (not that of a driver it fell back on).
    const char* wanted = wayland && !x ? "wayland" : "x11";
    if (SDL_VideoInit(wanted) != 0) why = SDL_GetError();
    SDL_VideoQuit();
    SDL_Quit();
  }
  const char* display = std::getenv(x ? "DISPLAY" : "WAYLAND_DISPLAY");
  if (x || wayland)
    *error = std::string("cannot open the display ") + (x ? "DISPLAY=" : "WAYLAND_DISPLAY=") +
             display + ": " + why;
  else if (driver_named)
    *error = std::string("cannot start SDL's video driver ") + std::getenv("SDL_VIDEODRIVER") +
             ": " + why;
  else
    *error =
        "KORVATH_HOST=sdl asks for a window, but no display is named (DISPLAY, "
        "WAYLAND_DISPLAY): " +
        why;
  return SdlVideo::failed;
}

}  // namespace stand_in
