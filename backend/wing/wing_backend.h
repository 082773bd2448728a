// What tests may observe of the windowed backend (its reset between cases is the contract's
// reset_backend_state). The system's own code never includes this.
#pragma once

int wing_display_depth();  // bits per pixel x planes found by backend_open_window
int wing_palette_mode();   // 1: the backend keeps a logical palette of its own
int wing_display_index();  // the bitmap painted into the window
int wing_work_index();     // the bitmap drawn into
