// The SDL2 host's pacing decision (see sdl.h).
#include "platform/standin/host/sdl/sdl.h"

#include <cmath>
#include <cstdlib>

namespace stand_in {

Pacing choose_pacing(int simulated_hz, int monitor_hz, bool vsync) {
  Pacing p;
  if (simulated_hz <= 0) return p;
  if (vsync && monitor_hz > 0) {
    // Monitors report whole hertz (59 or 60 for 59.94), so within 1 Hz a frame counts as a
    // whole number of refreshes: that walk is at most a sixtieth slower, and never tears.
    int n = static_cast<int>(std::lround(static_cast<double>(monitor_hz) / simulated_hz));
    if (n >= 1 && std::abs(monitor_hz - n * simulated_hz) <= n) {
      p.way = PacingWay::vsync;
      p.refreshes_per_frame = n;
      p.frames_per_second = static_cast<double>(monitor_hz) / n;
      return p;
    }
  }
  p.way = PacingWay::timer;
  p.frames_per_second = simulated_hz;
  return p;
}

}  // namespace stand_in
