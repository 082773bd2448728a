// The pacing of the full-screen present where the display does not pace it.
//
// A program that flips every frame runs at the display's refresh rate because Flip waits for
// it. Some DirectDraw implementations return at once (Wine's), and the walk would then draw as
// many frames as the processor allows and hold a core.
#pragma once

// Called after every flip, whatever Flip answered (a lost page returns at once too): when it
// came back sooner than one refresh period after the previous frame, waits out the rest of it.
// Where Flip itself waits for the refresh, it returns at once.
void wait_out_refresh_period();
