// The resume at shutdown on Windows. The shutdown ends inside a window procedure, and a C++
// exception cannot leave one there: 64-bit Windows and Wine swallow it at the callback boundary
// (or hang). So the program runs on a fiber of its own and the resume switches back to the
// fiber that started it; the program's fiber is never resumed and nothing on it is unwound.
#include "platform/resume.h"

#include <cstdlib>

#include "platform/win32/win32.h"

namespace {

struct Run {
  int (*body)(void*);
  void* context;
  int result;
  LPVOID caller;  // the fiber run_resumable was called on
  bool resumed;
};

Run* current_run;

// The fiber this thread runs on, or none when the thread is not one yet.
LPVOID current_fiber() {
  if (!IsThreadAFiber()) return nullptr;
#pragma GCC diagnostic push
    // The SDK's segment read trips the bounds check of GCC 12.
#pragma GCC diagnostic ignored "-Warray-bounds"
  return GetCurrentFiber();
#pragma GCC diagnostic pop
}

void WINAPI program_fiber(LPVOID parameter) {
  Run* run = static_cast<Run*>(parameter);
  run->result = run->body(run->context);
  SwitchToFiber(run->caller);
}

}  // namespace

int run_resumable(int (*body)(void*), void* context, int resumed_result) {
  bool converted = false;
  LPVOID caller = current_fiber();
  if (caller == nullptr) {
    caller = ConvertThreadToFiber(nullptr);
    converted = caller != nullptr;
  }
  Run run{body, context, 0, caller, false};
  // Stack reserve as the program's own (0: the size in the executable's header).
  LPVOID fiber = caller != nullptr ? CreateFiber(0, program_fiber, &run) : nullptr;
  if (fiber == nullptr) {
    // No fiber to be had: run on this stack; a resume then ends the process (resume_program).
    if (converted) ConvertFiberToThread();
    return body(context);
  }
  Run* outer = current_run;
  current_run = &run;
  SwitchToFiber(fiber);
  current_run = outer;
  // A finished fiber can go. A resumed one is left as it stands: it is inside the platform's
  // callback, which must never be entered again, and the process ends after WinMain returns.
  if (!run.resumed) DeleteFiber(fiber);
  if (converted && !run.resumed) ConvertFiberToThread();
  return run.resumed ? resumed_result : run.result;
}

void resume_program() {
  // Without a fiber to go back to, the program is over all the same: end with WinMain's 0.
  if (current_run == nullptr) std::exit(0);
  current_run->resumed = true;
  SwitchToFiber(current_run->caller);
  std::abort();  // never switched back to
}
