// A guard for the SDL2 host on X11. SDL wakes its own event wait by sending an event to the
// program's window over a second connection to the X server. When the program destroys its
// window just after such an event (as it does once the user closes it), the server may carry
// out the destruction first and answer the late event with BadWindow; that answer is read when
// SDL closes the connection at exit, and Xlib's default answer to an error ends the process
// with status 1. This filter lets exactly that error pass and hands every other error on to
// Xlib's default handler.
#pragma once

namespace stand_in {

// Installs the filter; must run before SDL starts its video, which keeps the handler it finds
// and puts it back when it closes its connections. Later calls do nothing.
void ignore_late_x11_send_errors();

}  // namespace stand_in
