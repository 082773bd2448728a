// Pacing of the full-screen present on Windows. On real hardware Flip waits for the display's
// refresh, and this never sleeps; under Wine, Flip (with or without DDFLIP_WAIT),
// WaitForVerticalBlank and DwmFlush all return at once, so a waitable timer at the display's
// rate keeps the walk at one frame a refresh.
#include "platform/flip_pacing.h"
#include "platform/win32/win32.h"

FlipPace pace_flip(LONGLONG shown, LONGLONG now, LONGLONG period) {
  // A flip that came back most of a period later was paced by the display (or by a slow
  // frame): it counts as shown now. The margin keeps a display a little faster than the rate
  // it reports (59 for 59.94 Hz) from adding a wait to every frame until one misses a refresh.
  if (shown == 0 || now - shown >= period - period / 8) return {now, 0};
  return {shown + period, shown + period};
}

void wait_out_refresh_period() {
  static RefreshClock clock = make_refresh_clock();
  static LONGLONG shown = 0;  // when the previous frame was taken as shown
  if (clock.period <= 0) return;
  FlipPace pace = pace_flip(shown, clock_now(), clock.period);
  shown = pace.shown;
  if (pace.sleep_until != 0) sleep_until(clock, pace.sleep_until);
}
