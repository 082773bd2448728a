// The stand-in's DirectDraw as the rest of the stand-in reaches it: its reset, the focus
// change that loses its surfaces, and what tests read of the flipping chain. The calls
// themselves are platform/ddraw.h. Internal to platform/standin/.
#pragma once

#include "platform/testing.h"

namespace stand_in {

void reset_directdraw();
// Run by the window system after WM_ACTIVATEAPP was sent: the program has unlocked what it
// held; losing the focus loses the surfaces and gives the display back.
void directdraw_focus_changed(bool active);

stand_in_testing::ExclusivePages directdraw_pages();
stand_in_testing::DisplayModeRequest directdraw_last_mode_request();
int directdraw_objects_alive();

}  // namespace stand_in
