// On Windows a program started from the Start menu or Explorer has no terminal, and the console
// lines went with the window: a message box says them again, as the display refusals do.
#include "platform/failure_report.h"

#include "platform/win32/win32.h"

void report_failed_start(const char* lines) {
  MessageBoxA(nullptr, lines, "korvath", MB_OK | MB_ICONERROR);
}
