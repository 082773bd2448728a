// A program around the stand-in's main whose WinMain only reports what it was given, so the
// entry point can be tested from outside.
#include <cstdio>

#include "platform/program_help.h"
#include "platform/windows.h"

const char program_help_text[] = "probe help for %s, 100%% of it\n";

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
  std::printf("[%s] instance:%d previous:%d show:%d\n", command_line, instance != nullptr,
              previous != nullptr, show_command);
  return 7;
}
