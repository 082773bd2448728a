// The X11 filter of sdl.h. SDL loads Xlib itself at run time; the filter is set through
// that same library, opened here a little earlier, so the stand-in needs no link to it.
#include "platform/standin/host/sdl/sdl.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace stand_in {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler previous_handler = nullptr;

constexpr unsigned char send_event_request = 25;  // X_SendEvent

int filter(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == send_event_request) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void ignore_late_x11_send_errors() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  // Stays loaded: the handler lives in it.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
  if (!xlib) return;
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  if (auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler")))
    previous_handler = set_handler(filter);
}

}  // namespace stand_in
