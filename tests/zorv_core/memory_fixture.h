// A fresh frame on the memory backend and the headless host, for the library's own tests.
#pragma once

#include <string>

#include "backend/memory/memory_backend.h"
#include "platform/testing.h"
#include "tests/support/program_harness.h"
#include "tests/support/reset_list.h"
#include "zorv/backend.h"

// A fresh stand-in (these desktop settings, this script), a fresh library and memory backend
// configured with this layout.
void start_fresh(const stand_in::DesktopSettings& settings = {}, const std::string& script = "",
                 const MemoryLayout& layout = memory_layout_windowed());

// Opens the window and the buffers as WinMain would, but without running a program (and
// without the sound device): for tests that drive the library directly. A shutdown of this
// window would have no resume point, so such tests must not let the window be destroyed.
void open_window_for_test(const MemoryLayout& layout = memory_layout_windowed());
