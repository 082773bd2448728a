// Pacing of the windowed present. The walk presents every frame and nothing on Windows makes a
// copy into a window wait, so without this it would draw thousands of frames a second and hold
// a core. With a compositor, DwmFlush returns at its next frame; without one, a waitable timer
// keeps a deadline one refresh period after the last, at the display's own rate.
#include "platform/win32/win32.h"

namespace {

typedef HRESULT(WINAPI* IsCompositionEnabledFn)(BOOL*);
typedef HRESULT(WINAPI* FlushFn)();

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

struct Pacer {
  FlushFn flush = nullptr;  // set only where a compositor runs
  HANDLE timer = nullptr;
  LONGLONG ticks_per_second = 0;
  LONGLONG period = 0;  // in performance-counter ticks
  LONGLONG deadline = 0;
};

int display_refresh_hz() {
  HDC screen = GetDC(nullptr);
  int hz = screen != nullptr ? GetDeviceCaps(screen, VREFRESH) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // 0 and 1 stand for the hardware's default rate, which the display does not tell.
  return hz > 1 ? hz : 60;
}

Pacer make_pacer() {
  Pacer p;
  if (HMODULE dwm = LoadLibraryA("dwmapi.dll")) {
    auto enabled = reinterpret_cast<IsCompositionEnabledFn>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    auto flush = reinterpret_cast<FlushFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmFlush")));
    BOOL on = FALSE;
    if (enabled != nullptr && flush != nullptr && enabled(&on) == S_OK && on) p.flush = flush;
  }
  if (p.flush != nullptr) return p;
  p.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                   TIMER_ALL_ACCESS);
  if (p.timer == nullptr) p.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  p.ticks_per_second = frequency.QuadPart;
  p.period = p.ticks_per_second / display_refresh_hz();
  return p;
}

LONGLONG now_ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

}  // namespace

void wait_for_next_refresh() {
  static Pacer pacer = make_pacer();
  if (pacer.flush != nullptr && pacer.flush() == S_OK) return;
  if (pacer.timer == nullptr || pacer.period <= 0) return;
  LONGLONG now = now_ticks();
  // After a pause (a box, a drag, the title screen's wait) start afresh instead of catching up.
  if (pacer.deadline < now - pacer.period) pacer.deadline = now;
  pacer.deadline += pacer.period;
  LONGLONG remaining = pacer.deadline - now;
  if (remaining <= 0) return;
  LARGE_INTEGER due;
  due.QuadPart = -(remaining * 10000000 / pacer.ticks_per_second);  // relative, 100 ns units
  if (due.QuadPart == 0) return;
  if (SetWaitableTimer(pacer.timer, &due, 0, nullptr, nullptr, FALSE))
    WaitForSingleObject(pacer.timer, INFINITE);
}
