// The program's own --help text. The stand-in's main (platform/standin/start/entry.cpp) prints
// it, followed by the stand-in's keys of the window and settings, instead of starting the
// program when --help is the one argument. Each program defines it: the walk's is app/help.cpp,
// the stand-in's test programs have their own. (The Windows programs have no --help.)
#pragma once

// A printf format whose one conversion, %s, is the program's name as it was started.
extern const char program_help_text[];
