// The SDL host as the start sees it (start/start.cpp): a real window, where a display is there.
// The programs link the SDL host's objects; everything else gets no_display.cpp's, which
// makes none, so that it runs headless without SDL2.
#pragma once

#include <memory>
#include <string>

#include "platform/standin/core/host.h"

namespace stand_in {

// Null when no display can be opened: with the reason in *error when one was named (DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER) or `asked` for, else none is there.
std::unique_ptr<Host> make_sdl_host(bool asked, std::string* error);

}  // namespace stand_in
