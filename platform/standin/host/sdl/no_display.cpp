// The display host of an executable linked without the SDL host (the tools, most tests, the
// benchmarks): there is none, so the stand-in runs headless. The programs link the SDL host's
// objects, whose make_sdl_host comes first; the linker takes this file from the library only
// where nothing defines one, so it must define nothing else.
#include "platform/standin/host/sdl/sdl_host.h"

namespace stand_in {

std::unique_ptr<Host> make_sdl_host(bool, std::string*) { return nullptr; }

}  // namespace stand_in
