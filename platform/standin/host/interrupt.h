// Signals that end a walk: SIGINT (Ctrl+C), SIGTERM and SIGHUP end it as the window's close
// button does, so the close path completes what is being written (the recording, the GIF)
// and the program ends as that path says; a second signal ends the program at once. SIGXFSZ
// and SIGPIPE are ignored: a file-size limit, or a FIFO whose reader went away, is a write
// that fails, said as any other, and the walk goes on.
#pragma once

#include <functional>

namespace stand_in {

// The program's main(): from now on the signals above are handled so.
void catch_interruptions();

// The message pump, each time it looks for input: a signal that came closes the main window
// (once, saying so in one line).
void end_walk_if_interrupted();
// A signal came that the pump has not acted on yet (a host's wait returns for it).
bool interruption_pending();

// For a host whose wait blocks in a library call of its own: `wake` runs on a thread of its
// own whenever a signal comes, for as long as the waker lives.
class InterruptionWaker {
 public:
  explicit InterruptionWaker(std::function<void()> wake);
  ~InterruptionWaker();
  InterruptionWaker(const InterruptionWaker&) = delete;
  InterruptionWaker& operator=(const InterruptionWaker&) = delete;

 private:
  struct Thread;
  Thread* thread_ = nullptr;
};

// Back to the start (the stand-in's reset list): no signal pending.
void reset_interruptions();

}  // namespace stand_in
