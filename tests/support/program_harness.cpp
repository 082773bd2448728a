// The test executables' app_main and the helpers that start a fresh frame around it.
#include "tests/zorv_core/program_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::function<int(int, char**)> current_body;
}  // namespace

int app_main(int argc, char** argv) {
  std::function<int(int, char**)> body = current_body;
  return body ? body(argc, argv) : 0;
}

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

int run_program(std::function<int(int, char**)> body, const std::string& command_line) {
  current_body = std::move(body);
  std::vector<char> text(command_line.begin(), command_line.end());
  text.push_back('\0');
  int result = WinMain(nullptr, nullptr, text.data(), SW_SHOWNORMAL);
  current_body = nullptr;
  return result;
}

void open_window_for_test(const MemoryLayout& layout) {
  memory_backend_configure(layout);
  load_cursors(nullptr);
  ASSERT_NE(register_output_class(nullptr), 0);
  ASSERT_NE(backend_open_window(nullptr, SW_SHOWNORMAL), 0);
  memory_backend_start(layout);
}
