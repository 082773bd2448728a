// What the hosts give the window system, and read of it: the user's input, queued for the
// main window (time stamped with the host's clock) and recorded as it reaches the queue
// (output/recording.h), and whether there is a window and input waiting. The hosts call only
// these and the seam (core/host.h); no call here runs a window procedure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/standin/core/core.h"
#include "platform/windows.h"

namespace stand_in {

// Queue a message for the main window (nothing when there is none), as the user made it.
void post_pointer(UINT message, int x, int y, WPARAM buttons);
void post_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat);
void post_user_close();        // the user closed the window: WM_CLOSE
void post_focus(bool gained);  // focus gained or lost: activation
// No input can come any more (no window): end the program's wait with WM_QUIT.
void post_quit();
// A capture the script asked for, copied for tests (only while they record).
void post_capture(const std::string& name, const Picture& picture);

// The same messages, queued without being recorded (the tests' user, platform/testing.h).
void enqueue_pointer(UINT message, int x, int y, WPARAM buttons);
void enqueue_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat);
void enqueue_close();  // WM_CLOSE
void enqueue_focus(bool gained);

// The message pump, each time it looks for input: a signal that came (output/interrupt.h)
// closes the main window as its close button does, once, saying so in one line.
void end_walk_if_interrupted();

bool main_window_exists();
// Something is queued that Peek/GetMessageA will take (hosts' wait() uses it).
bool messages_waiting();
// How many entries were ever queued: a host's wait ends when this moves.
uint64_t messages_posted();
// How many are queued now.
size_t messages_queued();

}  // namespace stand_in
