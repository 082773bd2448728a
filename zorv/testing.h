// The library's process-wide state put back as at start, one reset for each module that keeps
// some, so that one test process can run many cases (tests/support/reset_list.cpp calls them
// all, in one list with the other layers'). Each module's record starts as its type's default,
// so a reset is an assignment of it. Only test programs include this; the system's own code
// never resets a module.
#pragma once

#include "zorv/backend.h"
#include "zorv/sound.h"

inline void reset_pen_state() { pen_state = {}; }          // draw.cpp: pen 15
inline void reset_text_state() { text_state = {}; }        // text.cpp: console cursor (0, 0)
inline void reset_palette_state() { palette_state = {}; }  // store black, default colours
inline void reset_input_state() { input_state = {}; }      // queues, mouse state, key tables
inline void reset_cursor_state() { cursor_state = {}; }    // no cursors, counter 1
// No device (forgotten, not released: after a test's reset the stand-in it came from is gone),
// no slots in use.
inline void reset_sound_state() { sound_state = {}; }
inline void reset_frame_state() { frame_state = {}; }  // no window, no instance
