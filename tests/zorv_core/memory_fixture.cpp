#include "tests/zorv_core/memory_fixture.h"

#include <gtest/gtest.h>

void start_fresh(const stand_in::DesktopSettings& settings, const std::string& script,
                 const MemoryLayout& layout) {
  // A program that returned by itself left its sound device open: release it while the
  // stand-in that made it is still there.
  close_sound_device();
  memory_backend_stop();
  reset_library_state();
  stand_in_testing::reset(settings, script);
  memory_backend_configure(layout);
}

void open_window_for_test(const MemoryLayout& layout) {
  memory_backend_configure(layout);
  load_cursors(nullptr);
  ASSERT_NE(register_output_class(nullptr), 0);
  ASSERT_NE(backend_open_window(nullptr, SW_SHOWNORMAL), 0);
  memory_backend_start(layout);
}
