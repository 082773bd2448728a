// What the hosts post and read (see host_input.h). Every message a host posts is recorded
// here, once, as it reaches the queue (a message for a window that is not there reaches
// nothing and is not recorded).
#include "platform/standin/user/host_input.h"

#include <cstdio>

#include "platform/standin/core/host.h"
#include "platform/standin/output/interrupt.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/user/user.h"

namespace stand_in {

void post_pointer(UINT message, int x, int y, WPARAM buttons) {
  if (!main_window_exists()) return;
  record_pointer(message, x, y);
  enqueue_pointer(message, x, y, buttons);
}
void post_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat) {
  if (!main_window_exists()) return;
  if (recording())
    record_key(message, virtual_key, repeat, host().layout_character(virtual_key, false),
               host().layout_character(virtual_key, true));
  else
    record_key(message, virtual_key, repeat, -1, -1);
  enqueue_key(message, virtual_key, scan_code, repeat);
}
void post_user_close() {
  if (!main_window_exists()) return;
  record_close();
  enqueue_close();
}
void post_focus(bool gained) {
  record_focus(gained);
  enqueue_focus(gained);
}
void post_quit() { PostQuitMessage(0); }

void post_capture(const std::string& name, const Picture& picture) {
  Observations& seen = observations();
  if (seen.recording) seen.captures.push_back({name, picture});
}

void enqueue_pointer(UINT message, int x, int y, WPARAM buttons) {
  HWND main = main_window();
  if (!main) return;
  message_queue().pointer = {x, y};
  queue_message(main, message, buttons, MAKELPARAM(x, y));
}

void enqueue_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat) {
  HWND main = main_window();
  if (!main) return;
  // Repeat count 1; bit 30: the key was down before; bit 31: it is being released.
  LPARAM lparam = 1 | static_cast<LPARAM>(scan_code & 0xFF) << 16;
  if (message == WM_KEYUP || message == WM_SYSKEYUP)
    lparam |= static_cast<LPARAM>(1) << 30 | static_cast<LPARAM>(1) << 31;
  else if (repeat)
    lparam |= static_cast<LPARAM>(1) << 30;
  queue_message(main, message, virtual_key, lparam);
}

void enqueue_close() {
  if (HWND main = main_window()) queue_message(main, WM_CLOSE, 0, 0);
}

void enqueue_focus(bool gained) { queue_focus_change(gained); }

void end_walk_if_interrupted() {
  if (!interruption_pending() || !main_window_exists()) return;
  std::fprintf(stderr,
               "korvath: %s: the walk ends as when its window is closed (a second signal ends "
               "it at once)\n",
               take_interruption());
  post_user_close();
}

bool main_window_exists() { return main_window() != nullptr; }

bool messages_waiting() { return anything_queued(); }
uint64_t messages_posted() { return queued_ever(); }
size_t messages_queued() { return queued_count(); }

}  // namespace stand_in
