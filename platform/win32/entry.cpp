// The programs' entry on Windows: the command line in UTF-16, as Windows holds it, handed to
// the program frame's WinMain in the ANSI words it takes (platform/win32/arguments.h), so that
// the names Explorer gives reach it whole.
#include "platform/win32/arguments.h"
#include "platform/win32/win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show_command) {
  std::string line = ansi_command_line(command_line);
  return WinMain(instance, previous, line.data(), show_command);
}
