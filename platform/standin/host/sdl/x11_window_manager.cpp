// Whether a window manager looks after a window's X display (sdl.h). Xlib is SDL's, loaded at
// run time (see x11_send_errors.cpp): the stand-in needs no link to it.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "platform/standin/host/sdl/sdl.h"

namespace stand_in {

bool window_manager_runs(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return true;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto intern = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
  auto get_property = reinterpret_cast<GetProperty>(dlsym(xlib, "XGetWindowProperty"));
  auto release = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
  bool runs = true;
  if (intern && get_property && release) {
    Display* display = info.info.x11.display;
    // A window manager of today says it runs by a window named on the root window.
    const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
    runs = false;
    if (check != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (get_property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                       &format, &count, &after, &data) == Success) {
        runs = type == XA_WINDOW && count == 1;
      }
      if (data) release(data);
    }
  }
  dlclose(xlib);
  return runs;
}

}  // namespace stand_in
