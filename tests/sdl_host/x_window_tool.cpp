// What a window manager would do to a window, for tests under a bare X server that has none:
//   x_window_tool close WINDOW   asks the window to close (WM_DELETE_WINDOW), as a close button
//   x_window_tool unfocus        gives the keyboard focus to the root window
// WINDOW is an X window id in decimal or 0x hexadecimal, as xdotool prints it.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s close WINDOW | unfocus\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  int result = 0;
  if (std::strcmp(argv[1], "close") == 0 && argc == 3) {
    Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event)) result = 1;
  } else if (std::strcmp(argv[1], "unfocus") == 0) {
    XSetInputFocus(display, DefaultRootWindow(display), RevertToPointerRoot, CurrentTime);
  } else {
    std::fprintf(stderr, "%s: unknown command %s\n", argv[0], argv[1]);
    result = 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return result;
}
