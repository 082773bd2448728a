// The one reset list every test fixture starts a case with: everything a test process keeps
// from case to case goes back to its state at start, layer by layer, in one visible order
// (tests/support/reset_list.cpp). A layer that keeps new state adds its reset there.
#pragma once

#ifdef _WIN32
// The Windows build's tests run on the real platform: there is no stand-in to reset.
void reset_for_test();
#else
#include <string>

#include "platform/testing.h"

// The stand-in starts afresh with these desktop settings, this script and capture folder
// (stand_in_testing::reset).
void reset_for_test(const stand_in::DesktopSettings& settings = {}, const std::string& script = "",
                    const std::string& capture_dir = "");
#endif
