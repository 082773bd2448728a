// The Windows side's own additions to the real DLLs: WinG from wing32.dll or over DIB sections
// and the pacing of the windowed present. (Its resume at shutdown is declared, like the
// stand-in's, in platform/resume.h.)
#pragma once

#include "platform/windows.h"

// Which implementation the WinG calls of platform/wing.h use, decided at the first call:
// wing32.dll when it loads and has every call, else the one over DIB sections.
// KORVATH_WING=fallback in the environment forces the latter.
enum class WingImplementation { dll, dib_sections };
WingImplementation wing_implementation();

// Waits until the display's next refresh: DwmFlush where a compositor runs, else a waitable
// timer at the display's refresh rate. The windowed present calls it before each copy.
void wait_for_next_refresh();
