// Test-only resets of the library's process-wide state, so that one test process can run many
// cases. The system's own code never calls these.
#pragma once

void reset_pen_and_console();  // pen 15, console cursor (0, 0)
void reset_palette_state();    // palette store black, default colours as at start
void reset_input_state();      // queues, mouse state, key tables as at start
void reset_frame_state();      // cursor counter 1, no window, no sound device

inline void reset_library_state() {
  reset_pen_and_console();
  reset_palette_state();
  reset_input_state();
  reset_frame_state();
}
