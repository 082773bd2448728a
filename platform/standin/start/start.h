// The start and the end of a program's run on the stand-in: the desktop and the host the
// environment chooses, the outputs begun, and at the end everything completed. The programs'
// main() (entry.cpp) runs them around WinMain. The top of the stand-in: it knows every host.
#pragma once

#include <memory>

#include "platform/standin/core/host.h"

namespace stand_in {

// KORVATH_HOST: sdl (the default) or headless. A display asked for (KORVATH_HOST=sdl) or
// named that cannot be opened is an error; headless only where no display is there and none
// was asked for, and then only with a script to play. Null, said on standard error, when the
// program cannot run.
std::unique_ptr<Host> host_from_environment();

// Desktop settings, host and outputs from the environment (KORVATH_HOST, the desktop
// variables, KORVATH_RECORD, KORVATH_GIF, KORVATH_VIDEO); false, said on standard error, when
// the program cannot run (a display asked for that does not open, nothing to walk).
bool start_from_environment();

// Completes every output (output/outputs.h), then lets the host go (closes a real window)
// before the process ends.
void finish();

}  // namespace stand_in
