// What tests may observe of the windowed backend, and its reset between test cases. The
// system's own code never includes this.
#pragma once

int wing_display_depth();  // bits per pixel x planes found by backend_open_window
int wing_palette_mode();   // 1: the backend keeps a logical palette of its own
int wing_display_index();  // the bitmap painted into the window
int wing_work_index();     // the bitmap drawn into

// Forgets every handle and value, as at program start (after stand_in_testing::reset, which
// throws the stand-in's objects away).
void wing_backend_reset();
