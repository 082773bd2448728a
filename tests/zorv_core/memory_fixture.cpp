/*
 * Resets the library before configuring the layout, and opens a window by loading cursors,
 * registering the class, creating the window and finally starting the buffers.
 */
#include "tests/zorv_core/memory_fixture.h"

#include <gtest/gtest.h>

void start_fresh(const stand_in::DesktopSettings& settings, const std::string& script,
                 const MemoryLayout& layout) {
  reset_for_test(settings, script);
  memory_backend_configure(layout);
}

void open_window_for_test(const MemoryLayout& layout) {
  memory_backend_configure(layout);
  load_cursors(nullptr);
  ASSERT_NE(register_output_class(nullptr), 0);
  ASSERT_NE(backend_open_window(nullptr, SW_SHOWNORMAL), 0);
  memory_backend_start(layout);
}
