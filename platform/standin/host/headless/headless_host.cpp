// The headless host (see headless_host.h): the script played, message-box log and the
// deterministic clock.
#include "platform/standin/host/headless/headless_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/user/host_input.h"

namespace stand_in {

namespace {

// Milliseconds of the clock per frame: the time stamps of a 60 Hz display.
constexpr uint32_t ms_per_frame = 16;

class HeadlessHost;
HeadlessHost* current = nullptr;

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(HeadlessOptions options)
      : player_(std::move(options.script), options.capture_dir, false),
        capture_dir_(options.capture_dir),
        close_after_frames_(options.close_after_frames) {
    current = this;
  }
  ~HeadlessHost() override {
    if (current == this) current = nullptr;
  }

  ScriptedUser& user() { return player_.user; }

  void open_window(const std::string&, int, int) override {}
  void enter_exclusive(int, int) override {}
  void close_window() override {}
  void palette_changed() override {}
  void set_pointer_visible(bool) override {}
  int layout_character(UINT virtual_key, bool shift) override {
    return player_.layout_character(virtual_key, shift);
  }

  void show_frame() override {
    bool used_up = player_.used_up();
    pace();
    player_.picture_shown();
    if (used_up && close_after_frames_ > 0 && !close_posted_ &&
        ++frames_after_script_ >= close_after_frames_ && main_window_exists()) {
      std::fprintf(stderr, "korvath: the script is used up; closing the window\n");
      close_posted_ = true;
      post_user_close();
    }
  }

  void poll() override { player_.run_due(); }

  // Returns once something new is queued (what is already queued did not satisfy the caller).
  void wait() override {
    uint64_t start = messages_posted();
    player_.run_due();
    while (messages_posted() == start) {
      if (!player_.used_up()) {
        // Nothing to do until the next action: let the frame clock jump there.
        player_.jump();
      } else if (!close_posted_ && main_window_exists()) {
        close_posted_ = true;
        post_user_close();
      } else {
        post_quit();  // no window (or it stays open): never wait forever
      }
    }
  }

  void message_box(const std::string& caption, const std::string& text) override {
    std::string line = "message box: " + western_to_utf8(caption) + ": " + western_to_utf8(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (capture_dir_.empty()) return;
    if (!ensure_capture_folder(capture_dir_)) return;
    std::ofstream out(capture_dir_ + "/messages.txt", std::ios::app | std::ios::binary);
    out << line << '\n';
    if (!out) std::fprintf(stderr, "korvath: cannot write %s/messages.txt\n", capture_dir_.c_str());
  }

  uint32_t now_ms() override {
    uint32_t t = static_cast<uint32_t>(player_.clock()) * ms_per_frame;
    if (t > last_ms_) last_ms_ = t;
    return last_ms_;
  }

  int refresh_hz() override {
    int hz = desktop().settings.refresh_hz;
    return hz < 0 ? 0 : hz;
  }

 private:
  // Pacing only when a refresh rate is set (KORVATH_REFRESH); unpaced by default.
  void pace() {
    int hz = refresh_hz();
    if (hz > 0) pacer_.wait(std::chrono::nanoseconds(1000000000LL / hz));
  }

  ScriptPlayer player_;
  uint32_t last_ms_ = 0;
  std::string capture_dir_;
  long close_after_frames_ = 0;
  long frames_after_script_ = 0;
  bool close_posted_ = false;
  FramePacer pacer_;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(HeadlessOptions options) {
  return std::make_unique<HeadlessHost>(std::move(options));
}

ScriptedUser* headless_user() { return current ? &current->user() : nullptr; }

// From the environment: KORVATH_SCRIPT=FILE, KORVATH_CAPTURE=DIR.
std::unique_ptr<Host> make_headless_host(bool script_needed) {
  HeadlessOptions options;
  std::string name;
  if (!script_from_environment(&options.script, &name, desktop().settings.refresh_hz) &&
      script_needed) {
    std::fprintf(stderr, "korvath: without a display or a script there is nothing to walk\n");
    return nullptr;
  }
  if (const char* dir = std::getenv("KORVATH_CAPTURE"); dir && *dir) options.capture_dir = dir;
  options.close_after_frames = 5000;
  return std::make_unique<HeadlessHost>(std::move(options));
}

}  // namespace stand_in
