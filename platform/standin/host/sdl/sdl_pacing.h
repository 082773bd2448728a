// How the SDL2 host paces its presents. The walk moves one step a frame and has no clock of its
// own, so the simulated display's rate (60 Hz unless the desktop's settings say otherwise), not
// the monitor's, decides how fast it goes. Plain arithmetic, so tests can ask it for any monitor.
#pragma once

namespace stand_in {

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

}  // namespace stand_in
