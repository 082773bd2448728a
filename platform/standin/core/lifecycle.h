// Starting, resetting and stopping the stand-in, and the reset of each of its parts.
// Internal to platform/: the entry point starts it from the environment, tests reset it
// through platform/testing.h.
#pragma once

#include <memory>
#include <string>

#include "platform/standin/core/core.h"
#include "platform/standin/host/host.h"

namespace stand_in {

// Desktop settings and host from the environment (KORVATH_HOST and the desktop variables).
void start_from_environment();
// Lets the host go (closes a real window) before the process ends.
void finish();

// The host the stand-in talks to from now on (the previous one is destroyed).
void install_host(std::unique_ptr<Host> host);
// KORVATH_HOST: sdl (default) or headless; falls back to headless when no display opens.
std::unique_ptr<Host> host_from_environment();

// The parts' own resets, in the order reset() runs them.
void reset_window_system();
void reset_message_queue();
void reset_cursors();
void reset_sound();
void reset_faults_and_counts();
void reset_desktop(const DesktopSettings& settings);

// Behind stand_in_testing's fail_call and call_count.
void add_fault(const std::string& name, HRESULT code, bool always);
int counted_calls(const std::string& name);
void clear_all_faults();

void run_focus_listeners(bool active);
void run_reset_listeners();

}  // namespace stand_in
