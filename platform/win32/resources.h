// The resource numbers of the Windows programs, for their resource script and for whoever
// loads them. The frame asks the full-screen program's module for icon 32512; the icon is
// every program's main one too (their only icon group).
#pragma once

#define KORVATH_ICON_RESOURCE 32512
