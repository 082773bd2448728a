// Every part of the stand-in back to its start (reset.cpp), for stand_in_testing::reset
// (platform/testing.h), which then installs a headless host of its own. Test-only.
#pragma once

#include "platform/standin/core/core.h"

namespace stand_in {

void reset_all_parts(const DesktopSettings& settings);

}  // namespace stand_in
