// Test-only resets of the library's process-wide state, one for each module that keeps some,
// so that one test process can run many cases (tests/support/reset_list.cpp calls them all, in
// one list with the other layers'). The system's own code never calls these.
#pragma once

void reset_pen_state();     // draw.cpp: pen 15
void reset_text_state();     // text.cpp: console cursor (0, 0)
void reset_palette_state();  // palette.cpp: store black, default colours as at start
void reset_input_state();    // input.cpp: queues, mouse state, key tables as at start
void reset_cursor_state();   // cursor.cpp: no cursors, counter 1
void reset_sound_state();    // sound.cpp: no device (forgotten, not released), no slots in use
void reset_frame_state();    // frame.cpp: no window, no instance
