// The stand-in's Flip waits for the host's refresh itself (a lost page too), so the full-screen
// present needs nothing more here.
#include "platform/flip_pacing.h"

void wait_out_refresh_period() {}
