// The deliverable's one build setting, compiled into each program with its own value.
#include "zorv/zorv.h"

#ifndef KORVATH_FULLSCREEN_BUILD
#error "KORVATH_FULLSCREEN_BUILD must be set by the deliverable"
#endif

const int fullscreen_build = KORVATH_FULLSCREEN_BUILD;
