// Runs the program frame (WinMain) on the memory backend and the headless host with an
// application body chosen by the test: the test executable provides app_main, which calls the
// body given to run_program.
#pragma once

#include <functional>
#include <string>

#include "backend/memory/memory_backend.h"
#include "platform/testing.h"
#include "zorv/testing.h"
#include "zorv/zorv.h"

// A fresh stand-in (these desktop settings, this script), a fresh library and memory backend
// configured with this layout.
void start_fresh(const stand_in::DesktopSettings& settings = {}, const std::string& script = "",
                 const MemoryLayout& layout = memory_layout_windowed());

// Calls WinMain with this command line; `body` plays app_main. Returns WinMain's result.
int run_program(std::function<int(int, char**)> body, const std::string& command_line = "");

// Opens the window and the buffers as WinMain would, but without running a program (and
// without the sound device): for tests that drive the library directly. A shutdown of this
// window would have no resume point, so such tests must not let the window be destroyed.
void open_window_for_test(const MemoryLayout& layout = memory_layout_windowed());
