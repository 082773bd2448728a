// Where a program that could not walk says why once its window is gone. The program frame
// calls it before WinMain returns 1, with the lines the console showed (the wall image that
// could not be loaded), so that a program started without a terminal is not left silent.
//
// Defined by the platform: on Windows (platform/win32/failure_report.cpp) a message box; on the
// stand-in (platform/standin/core/failure_report.cpp) nothing more, since every console line
// went to standard error as it was written, where a user of that machine reads it.
#pragma once

// `lines`: one or more lines, separated by newlines.
void report_failed_start(const char* lines);
