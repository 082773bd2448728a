// The host seam: what shows the stand-in's desktop and feeds it the user: host/sdl (a real
// window) and host/headless (scripted, deterministic); in the browser build host/web alone.
//
// The stand-in calls the host through this interface; a host reads the desktop (core.h) and
// calls back only through user/host_input.h, which queues messages for the main window or
// records what a test observes. The host is chosen once at start-up (start/start.h). No host
// call runs a window procedure.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {

class Host {
 public:
  virtual ~Host() = default;

  // The main window became visible (title in the Western 8-bit code page; client size in
  // desktop pixels; exclusive: a full-screen display of that size).
  virtual void open_window(const std::string& title, int width, int height) = 0;
  virtual void enter_exclusive(int width, int height) = 0;
  virtual void close_window() = 0;

  // A picture reached the display; the host reads desktop_picture(), shows it and paces.
  virtual void show_frame() = 0;
  // The system palette changed: show the same pixels in their new colours.
  virtual void palette_changed() = 0;

  // Moves what the user did into the message queue. poll never waits; wait blocks until at
  // least one message is queued (the headless host then advances its frame clock to the next
  // scripted action, or closes the window when the script is used up).
  virtual void poll() = 0;
  virtual void wait() = 0;

  // Blocks until dismissed (the headless host logs and answers at once). Texts are in the
  // Western 8-bit code page.
  virtual void message_box(const std::string& caption, const std::string& text) = 0;
  virtual void set_pointer_visible(bool visible) = 0;

  // Milliseconds for message time stamps.
  virtual uint32_t now_ms() = 0;
  // The host's refresh rate for pacing, in Hz (0: unpaced).
  virtual int refresh_hz() = 0;
  // Shift state for ToAscii's host layout: returns the character the host's layout gives for
  // the virtual key (with shift when `shift`), or -1 when the host does not know.
  virtual int layout_character(UINT virtual_key, bool shift) = 0;
};

Host& host();
// The host the stand-in talks to from now on (the previous one is destroyed).
void install_host(std::unique_ptr<Host> host);
// The host host() installs when it is asked before one was installed (by a tool, or by a test
// that has not reset the stand-in): the one the environment chooses as at a program's start,
// else the headless host. A seam: defined by start/start.cpp, above the hosts it chooses from.
std::unique_ptr<Host> default_host();

// Sleeps to the next frame's deadline, one period after the last; a frame that comes late
// starts the count afresh. A zero period does not wait.
struct FramePacer {
  std::chrono::steady_clock::time_point next{};
  void wait(std::chrono::steady_clock::duration period);
};

// Western 8-bit code page (cp1252) text to UTF-8, for titles and message boxes.
std::string western_to_utf8(const std::string& text);

}  // namespace stand_in
