// The clock both presents pace by where nothing of the display waits: the performance counter,
// the display's refresh period in its ticks, and a waitable timer to sleep on (high resolution
// where Windows has it, so that a wait of a few milliseconds is not rounded up to a tick).
#include "platform/win32/win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

int display_refresh_hz() {
  HDC screen = GetDC(nullptr);
  int hz = screen != nullptr ? GetDeviceCaps(screen, VREFRESH) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // 0 and 1 stand for the hardware's default rate, which the display does not tell.
  return hz > 1 ? hz : 60;
}

}  // namespace

RefreshClock make_refresh_clock() {
  RefreshClock clock;
  clock.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
  if (clock.timer == nullptr) clock.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  clock.ticks_per_second = frequency.QuadPart;
  clock.period = clock.ticks_per_second / display_refresh_hz();
  return clock;
}

LONGLONG clock_now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

void sleep_until(const RefreshClock& clock, LONGLONG deadline) {
  if (clock.timer == nullptr || clock.ticks_per_second <= 0) return;
  LONGLONG remaining = deadline - clock_now();
  if (remaining <= 0) return;
  LARGE_INTEGER due;
  due.QuadPart = -(remaining * 10000000 / clock.ticks_per_second);  // relative, 100 ns units
  if (due.QuadPart == 0) return;
  if (SetWaitableTimer(clock.timer, &due, 0, nullptr, nullptr, FALSE))
    WaitForSingleObject(clock.timer, INFINITE);
}
