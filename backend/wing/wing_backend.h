// What tests may observe of the windowed backend, read from its record (wing_state.h). Only
// test programs include this; the backend's reset between cases is the contract's
// reset_backend_state, in the backend's build for the tests.
#pragma once

#include "backend/wing/wing_state.h"

inline int wing_display_depth() { return wing.display_depth; }  // bits per pixel x planes
inline int wing_palette_mode() { return wing.palette_mode; }    // 1: a logical palette of its own
inline int wing_display_index() { return wing.display_index; }  // the bitmap painted in
inline int wing_work_index() { return wing.work_index; }        // the bitmap drawn into
