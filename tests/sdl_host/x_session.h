// Helpers for tests that drive real programs on an X display: a private X server for the test
// (so tests running side by side never overlap their windows), child processes with their
// output in a file, commands, and screenshots of a window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace x_session {

// Why the test cannot run here (no display, a tool missing), or "" when it can.
std::string missing_requirements();

// Starts a private X server (1280 x 1024 x 24 unless told another size) and points DISPLAY at
// it; keeps the given display when no X server program is installed. Stopped by
// stop_private_display.
bool start_private_display(int width = 1280, int height = 1024);
void stop_private_display();
bool private_display_running();

struct Child {
  pid_t pid = -1;
  std::string log_path;  // standard output and error
};
// Runs a program with extra environment variables ("NAME=VALUE"; a bare "NAME" removes one),
// in working_dir when one is given.
// In a sanitizer build the program's leak check excuses the system libraries under SDL
// (lsan_suppressions.txt), with full stacks so that their frames can be recognised.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log_path, const std::string& working_dir = "");
// The exit code, or -1 when the child did not end within timeout_ms (it is then killed).
int wait_exit(Child& child, int timeout_ms);
void kill_child(Child& child);

// Output of a shell command (standard output only), and its exit status in *status.
std::string run(const std::string& command, int* status = nullptr);
std::string read_file(const std::string& path);
// Waits until the child's log has a line starting with `prefix`; returns that line or "".
std::string wait_for_line(const Child& child, const std::string& prefix, int timeout_ms,
                          size_t after = 0);
std::vector<std::string> log_lines(const Child& child);

// The X window whose name matches the regular expression, or "" after timeout_ms.
std::string find_window(const std::string& name_regex, int timeout_ms);
// A top-level window with exactly this title, found through xwininfo (xdotool misses titles
// set only as UTF-8 strings).
std::string find_window_titled(const std::string& title, int timeout_ms);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};
// Where an X window is on the screen, through xdotool (all zero when it cannot tell).
Geometry window_geometry(const std::string& window);

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top first
  uint32_t at(int x, int y) const {
    const uint8_t* p =
        &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
};
// A screenshot of an X window ("root" for the whole screen), read by imagemagick.
Image screenshot(const std::string& window);
// A picture file decoded by imagemagick.
Image read_image(const std::string& path);

// CPU time (user + system) a process has used, in seconds.
double cpu_seconds(pid_t pid);

void sleep_ms(int ms);
std::string temp_dir();

}  // namespace x_session
