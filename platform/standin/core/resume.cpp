// The resume at shutdown on the stand-in: an unwinding, not a jump. A token that only
// run_resumable catches is thrown, so every frame it crosses (the program's, the library's, the
// backend's and the stand-in's own message calls) is left in the well-defined way; the
// stand-in's calls that deliver messages let it pass.
#include "platform/resume.h"

namespace {
struct ResumeToken {};
}  // namespace

int run_resumable(int (*body)(void*), void* context, int resumed_result) {
  try {
    return body(context);
  } catch (const ResumeToken&) {
    return resumed_result;
  }
}

// Outside a run nothing catches the token and the process stops: a fault of the caller, which
// a test then sees.
void resume_program() { throw ResumeToken{}; }
