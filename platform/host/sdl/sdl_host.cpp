// Placeholder until the SDL2 host lands: no real window can be opened.
#include "platform/host/host.h"

namespace stand_in {
std::unique_ptr<Host> make_sdl_host() { return nullptr; }
}  // namespace stand_in
