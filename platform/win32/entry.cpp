// Windows calls WinMain itself. This object only keeps WinMain in the link: the start-up code
// that calls it comes last, after the libraries have been searched.
#include "platform/windows.h"

extern int(WINAPI* korvath_program_entry)(HINSTANCE, HINSTANCE, LPSTR, int);
int(WINAPI* korvath_program_entry)(HINSTANCE, HINSTANCE, LPSTR, int) = &WinMain;
