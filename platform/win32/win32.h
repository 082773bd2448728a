// The Windows side's own additions to the real DLLs: WinG from wing32.dll or over DIB sections
// and the pacing of both presents. (Its resume at shutdown is declared, like the stand-in's,
// in platform/resume.h; the full-screen pacing's call in platform/flip_pacing.h.)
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

// The clock of both presents' pacing: performance-counter ticks, the display's refresh period
// in them (its VREFRESH; 60 Hz where it answers 0 or 1) and a waitable timer to sleep on.
struct RefreshClock {
  HANDLE timer = nullptr;
  LONGLONG ticks_per_second = 0;
  LONGLONG period = 0;
};
RefreshClock make_refresh_clock();
LONGLONG clock_now();
// Sleeps on the clock's timer until the performance counter reaches `deadline`.
void sleep_until(const RefreshClock& clock, LONGLONG deadline);

// The full-screen pacing's rule (flip_pacing.cpp), on the clock's ticks: from when the previous
// frame counted as shown (0: none yet), when Flip came back and the refresh period, when this
// frame counts as shown and until when to sleep (0: not at all).
struct FlipPace {
  LONGLONG shown;
  LONGLONG sleep_until;
};
FlipPace pace_flip(LONGLONG shown, LONGLONG now, LONGLONG period);
