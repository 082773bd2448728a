// The resume at shutdown: a program run so that a call made at any depth inside it (a window
// procedure included) ends it and comes back to where it was started, without running any of
// the code in between. The program frame's WinMain starts the program with run_resumable; the
// last step of the shutdown calls resume_program.
//
// Defined by the platform: on Windows (platform/win32/resume.cpp) the program runs on a fiber
// of its own and the resume switches back to the caller's fiber, since an exception cannot
// leave a window procedure there; on the stand-in (platform/standin/core/resume.cpp) the resume
// is a private token thrown and caught by run_resumable, so every frame in between is unwound
// in the well-defined way (none of them catches it).
#pragma once

// Runs body(context) and returns its result, or `resumed_result` when resume_program was
// called inside it. Calls may nest: a resume comes back to the innermost run.
int run_resumable(int (*body)(void*), void* context, int resumed_result);
// Ends the innermost run_resumable; called only inside one. Nothing on the way is run again.
[[noreturn]] void resume_program();
