// The test executables' app_main, and WinMain called around it.
#include "tests/support/program_harness.h"

#include <vector>

#include "zorv/backend.h"

namespace {
// Carries the test's body from run_program to app_main, as WinMain's fixed signature has no
// parameter for it.
std::function<int(int, char**)> current_body;
bool body_ran = false;
}  // namespace

int app_main(int argc, char** argv) {
  body_ran = true;
  // Called through a local copy, so reassigning current_body during the call cannot destroy the
  // function being run.
  std::function<int(int, char**)> body = current_body;
  return body ? body(argc, argv) : 0;
}

int run_program(std::function<int(int, char**)> body, const std::string& command_line) {
  current_body = std::move(body);
  body_ran = false;
  // WinMain takes a writable char*, so it gets its own terminated copy; an empty command line
  // becomes a single NUL.
  std::vector<char> text(command_line.begin(), command_line.end());
  text.push_back('\0');
  int result = WinMain(nullptr, nullptr, text.data(), SW_SHOWNORMAL);
  current_body = nullptr;
  return result;
}

int run_program_to_end(std::function<void()> body, const std::string& command_line) {
  return run_program(
      [&body](int, char**) -> int {
        if (body) body();
        present_and_keep();
        // Control resumes in WinMain instead of coming back here, so the lambda returns no value.
        destroy_main_window();
      },
      command_line);
}

bool program_body_ran() { return body_ran; }
