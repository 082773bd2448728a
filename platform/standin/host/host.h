// The host seam: what shows the stand-in's desktop and feeds it the user: host/sdl (a real
// window) and host/headless (scripted, deterministic); in the browser build host/web alone.
//
// The stand-in calls the host; a host reads the desktop (core/core.h) and calls back only
// through the post_* functions below, which queue messages or record what a test observes.
// The host is chosen once at start-up from KORVATH_HOST (sdl, the default, or headless). No
// host call runs a window procedure.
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

// From the environment (KORVATH_SCRIPT, KORVATH_CAPTURE). `script_needed`: null, having said
// why, when there is no script to play.
std::unique_ptr<Host> make_headless_host(bool script_needed = false);
// Null when no display can be opened: with the reason in *error when one was named (DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER) or `asked` for, else none is there.
std::unique_ptr<Host> make_sdl_host(bool asked, std::string* error);
std::unique_ptr<Host> make_web_host();  // the browser build's only host

Host& host();
// The host the stand-in talks to from now on (the previous one is destroyed).
void install_host(std::unique_ptr<Host> host);
// KORVATH_HOST: sdl (the default) or headless. A display asked for (KORVATH_HOST=sdl) or
// named that cannot be opened is an error; headless only where no display is there and none
// was asked for, and then only with a script to play. Null, said on standard error, when the
// program cannot run.
std::unique_ptr<Host> host_from_environment();
// KORVATH_RECORD=FILE, KORVATH_GIF=FILE and KORVATH_VIDEO=FILE: the recording of the input, the
// animated GIF and the video of the pictures begin (see recording.h, gif/gif.h and
// video/video.h), once the host is there.
void start_outputs_from_environment();
// Completes every output being written (the recording, the GIF, the video), each said in a line if it
// fails; the close path of every walk, an interrupted one's too, ends here.
void finish_outputs();
// finish_outputs, then lets the host go (closes a real window) before the process ends.
void finish();
// A picture reached the display (core calls it before the host shows it): the frame clock,
// and the GIF's and the video's picture.
void picture_reached_display();

// Called by hosts: queue a message for the main window (time stamped with now_ms()).
void post_pointer(UINT message, int x, int y, WPARAM buttons);
void post_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat);
void post_user_close();        // the user closed the window: WM_CLOSE
void post_focus(bool gained);  // focus gained or lost: activation
// No input can come any more (no window): end the program's wait with WM_QUIT.
void post_quit();
// A capture the script asked for, copied for tests (only while they record).
void post_capture(const std::string& name, const Picture& picture);
bool main_window_exists();
// The main window's client area as the desktop holds it (null when there is none).
const ClientSurface* main_window_surface();
// Something is queued that Peek/GetMessageA will take (hosts' wait() uses it).
bool messages_waiting();
// How many entries were ever queued: a host's wait ends when this moves.
uint64_t messages_posted();
// How many are queued now.
size_t messages_queued();

// Sleeps to the next frame's deadline, one period after the last; a frame that comes late
// starts the count afresh. A zero period does not wait.
struct FramePacer {
  std::chrono::steady_clock::time_point next{};
  void wait(std::chrono::steady_clock::duration period);
};

// Western 8-bit code page (cp1252) text to UTF-8, for titles and message boxes.
std::string western_to_utf8(const std::string& text);

}  // namespace stand_in
