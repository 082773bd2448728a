// Signals that end a walk: SIGINT (Ctrl+C), SIGTERM and SIGHUP end it as the window's close
// button does, so the close path completes what is being written (the recording, the GIF)
// and the program ends as that path says; a second signal ends the program at once. SIGXFSZ
// and SIGPIPE are ignored: a file-size limit, or a FIFO whose reader went away, is a write
// that fails, said as any other, and the walk goes on.
#pragma once

#include <atomic>
#include <functional>

namespace stand_in {

// The program's main(): from now on the signals above are handled so.
void catch_interruptions();

// A signal came that the message pump has not acted on yet (a host's wait returns for it).
bool interruption_pending();
// The pump acts on it (user/host_input.h closes the main window): its name ("SIGINT"), and from
// now on it is no longer pending.
const char* take_interruption();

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

// What the signals left: how many came, the one the pump has yet to act on. A record at
// namespace scope, since the handler writes it.
struct Interruptions {
  std::atomic<int> seen{0};
  std::atomic<int> pending{0};
  bool acted = false;
};
extern Interruptions interruptions;

}  // namespace stand_in
