// Which host shows the desktop: chosen once from KORVATH_HOST (sdl, the default, or headless),
// falling back to the headless host where no display is there and none was asked for, so a
// script still plays (and ends) on a machine without one. Also the calls back into the
// stand-in that hosts make, and what both hosts need: the pacing and the code-page conversion.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/standin/host/gif/gif.h"
#include "platform/standin/host/host.h"
#include "platform/standin/host/recording.h"
#include "platform/standin/host/video/video.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

std::unique_ptr<Host>& host_slot() {
  static std::unique_ptr<Host> slot;
  return slot;
}

}  // namespace

std::unique_ptr<Host> host_from_environment() {
#ifdef __EMSCRIPTEN__
  return make_web_host();
#else
  std::string choice = setting_value("KORVATH_HOST");
  if (choice == "headless") return make_headless_host();
  if (!choice.empty() && choice != "sdl")
    std::fprintf(stderr, "korvath: KORVATH_HOST=%s is not sdl or headless; using sdl\n",
                 choice.c_str());
  std::string error;
  if (std::unique_ptr<Host> sdl = make_sdl_host(choice == "sdl", &error)) return sdl;
  if (!error.empty()) {
    std::fprintf(stderr, "korvath: %s\n", error.c_str());
    return nullptr;
  }
  // No display here, and none asked for: a script can still be played without one.
  if (!setting_is_set("KORVATH_SCRIPT")) {
    std::fprintf(stderr, "korvath: no display (DISPLAY and WAYLAND_DISPLAY are not set) and no "
                         "script to play headless (KORVATH_SCRIPT): nothing to walk\n");
    return nullptr;
  }
  std::fprintf(stderr, "korvath: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
                       "playing the script headless\n");
  return make_headless_host(true);
#endif
}

void install_host(std::unique_ptr<Host> host) {
  // The old host goes first: a real window closes before another host starts.
  host_slot().reset();
  host_slot() = std::move(host);
}

Host& host() {
  // Only a test asks before the program's start has installed one.
  std::unique_ptr<Host>& slot = host_slot();
  if (!slot) slot = host_from_environment();
#ifndef __EMSCRIPTEN__
  if (!slot) slot = make_headless_host();
#endif
  return *slot;
}

void start_outputs_from_environment() {
  if (const char* path = std::getenv("KORVATH_RECORD"); path && *path)
    start_recording(path, host().refresh_hz());
  if (const char* path = std::getenv("KORVATH_GIF"); path && *path) start_gif(path);
  if (const char* path = std::getenv("KORVATH_VIDEO"); path && *path) start_video(path);
}

void finish_outputs() {
  // The recording first: it is small, and the user's own.
  finish_recording();
  finish_gif();
  finish_video();
}

void finish() {
  finish_outputs();
  host_slot().reset();
}

void picture_reached_display() {
  clock_picture_shown();
  gif_picture_shown();
  video_picture_shown();
}

// Every message a host posts is recorded here, once, as it reaches the queue (a message for a
// window that is not there reaches nothing and is not recorded).
void post_pointer(UINT message, int x, int y, WPARAM buttons) {
  if (!main_window_exists()) return;
  record_pointer(message, x, y);
  enqueue_pointer(message, x, y, buttons);
}
void post_key(UINT message, UINT virtual_key, UINT scan_code, bool repeat) {
  if (!main_window_exists()) return;
  if (recording())
    record_key(message, virtual_key, repeat, host().layout_character(virtual_key, false),
               host().layout_character(virtual_key, true));
  else
    record_key(message, virtual_key, repeat, -1, -1);
  enqueue_key(message, virtual_key, scan_code, repeat);
}
void post_user_close() {
  if (!main_window_exists()) return;
  record_close();
  enqueue_close();
}
void post_focus(bool gained) {
  record_focus(gained);
  enqueue_focus(gained);
}
void post_quit() { PostQuitMessage(0); }

void post_capture(const std::string& name, const Picture& picture) {
  Observations& seen = observations();
  if (seen.recording) seen.captures.push_back({name, picture});
}

bool main_window_exists() { return main_window() != nullptr; }

const ClientSurface* main_window_surface() {
  const Window* w = find_window(main_window());
  return w ? &w->surface : nullptr;
}

bool messages_waiting() { return anything_queued(); }
uint64_t messages_posted() { return queued_ever(); }
size_t messages_queued() { return queued_count(); }

void FramePacer::wait(std::chrono::steady_clock::duration period) {
  if (period <= std::chrono::steady_clock::duration::zero()) return;
  auto now = std::chrono::steady_clock::now();
  if (next < now - period) next = now;
  std::this_thread::sleep_until(next);
  next += period;
}

std::string western_to_utf8(const std::string& text) {
  // cp1252's 0x80-0x9F; the five unassigned bytes keep their own code point.
  static const uint16_t high_controls[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) {
    uint32_t cp = c >= 0x80 && c < 0xA0 ? high_controls[c - 0x80] : c;
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | cp >> 6);
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | cp >> 12);
      out += char(0x80 | (cp >> 6 & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace stand_in
