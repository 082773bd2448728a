// Where a logical work-screen pixel lies in the memory that acquire_work_screen hands out, and
// how one is stored at the published zoom. Shared by the primitives, the text and the screen
// blocks; internal to zorv/.
#pragma once

#include <cstddef>
#include <cstring>

#include "zorv/backend.h"

// The guard every storing operation applies: nothing outside the 640 x 400 work screen.
inline bool on_work_screen(int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(SCREEN_WIDTH) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(SCREEN_HEIGHT);
}

// Bytes between one buffer row and the next (the library assumes exactly this pitch).
inline std::ptrdiff_t buffer_pitch() {
  return static_cast<std::ptrdiff_t>(SCREEN_WIDTH) * work_screen.zoom_factor;
}

// Bytes from logical row y to logical row y + 1: negative when row 0 is last in memory.
inline std::ptrdiff_t logical_row_step() {
  std::ptrdiff_t step = buffer_pitch() * work_screen.zoom_factor;
  return work_screen.screen_orientation == -1 ? step : -step;
}

inline unsigned char* pixel_address(unsigned char* base, int x, int y) {
  int row = work_screen.screen_orientation == -1 ? y : SCREEN_HEIGHT - 1 - y;
  std::ptrdiff_t z = work_screen.zoom_factor;
  return base + z * x + z * buffer_pitch() * row;
}

// One logical pixel: a z x z square of bytes.
inline void store_pixel(unsigned char* at, unsigned char value) {
  int z = work_screen.zoom_factor;
  if (z == 1) {
    *at = value;
    return;
  }
  for (int i = 0; i < z; ++i) {
    for (int j = 0; j < z; ++j) at[i * buffer_pitch() + j] = value;
  }
}

// `count` logical pixels of one row, rightwards from `at`.
inline void store_span(unsigned char* at, int count, unsigned char value) {
  int z = work_screen.zoom_factor;
  for (int i = 0; i < z; ++i) {
    std::memset(at + i * buffer_pitch(), value, static_cast<std::size_t>(count) * z);
  }
}
