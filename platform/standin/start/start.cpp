// Which host shows the desktop: chosen once from KORVATH_HOST (sdl, the default, or headless),
// falling back to the headless host where no display is there and none was asked for, so a
// script still plays (and ends) on a machine without one. And the start and end of a run.
#include "platform/standin/start/start.h"

#include <cstdio>

#include "platform/standin/core/core.h"
#include "platform/standin/host/headless/headless_host.h"
#include "platform/standin/host/sdl/sdl_host.h"
#include "platform/standin/host/web/web_host.h"
#include "platform/standin/output/outputs.h"

namespace stand_in {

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
    std::fprintf(stderr,
                 "korvath: no display (DISPLAY and WAYLAND_DISPLAY are not set) and no "
                 "script to play headless (KORVATH_SCRIPT): nothing to walk\n");
    return nullptr;
  }
  std::fprintf(stderr,
               "korvath: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
               "playing the script headless\n");
  return make_headless_host(true);
#endif
}

std::unique_ptr<Host> default_host() {
  std::unique_ptr<Host> chosen = host_from_environment();
#ifndef __EMSCRIPTEN__
  if (!chosen) chosen = make_headless_host();
#endif
  return chosen;
}

bool start_from_environment() {
  start_desktop(settings_from_environment());
  std::unique_ptr<Host> chosen = host_from_environment();
  if (!chosen) return false;
  install_host(std::move(chosen));
  start_outputs_from_environment();
  return true;
}

void finish() {
  finish_outputs();
  install_host(nullptr);
}

}  // namespace stand_in
