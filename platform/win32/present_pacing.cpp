// Pacing of the windowed present. The walk presents every frame and nothing on Windows makes a
// copy into a window wait, so without this it would draw thousands of frames a second and hold
// a core. With a compositor, DwmFlush returns at its next frame; without one, a waitable timer
// keeps a deadline one refresh period after the last, at the display's own rate.
#include "platform/win32/win32.h"

namespace {

typedef HRESULT(WINAPI* IsCompositionEnabledFn)(BOOL*);
typedef HRESULT(WINAPI* FlushFn)();

struct Pacer {
  FlushFn flush = nullptr;  // set only where a compositor runs
  RefreshClock clock;
  LONGLONG deadline = 0;
};

Pacer make_pacer() {
  Pacer p;
  if (HMODULE dwm = LoadLibraryA("dwmapi.dll")) {
    auto enabled = reinterpret_cast<IsCompositionEnabledFn>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    auto flush =
        reinterpret_cast<FlushFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmFlush")));
    BOOL on = FALSE;
    if (enabled != nullptr && flush != nullptr && enabled(&on) == S_OK && on) p.flush = flush;
  }
  if (p.flush == nullptr) p.clock = make_refresh_clock();
  return p;
}

}  // namespace

void wait_for_next_refresh() {
  static Pacer pacer = make_pacer();
  if (pacer.flush != nullptr && pacer.flush() == S_OK) return;
  if (pacer.clock.period <= 0) return;
  LONGLONG now = clock_now();
  // After a pause (a box, a drag, the title screen's wait) start afresh instead of catching up.
  if (pacer.deadline < now - pacer.clock.period) pacer.deadline = now;
  pacer.deadline += pacer.clock.period;
  sleep_until(pacer.clock, pacer.deadline);
}
