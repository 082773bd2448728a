// Signals that end a walk (see interrupt.h). The handler only notes the signal and writes a
// byte into a pipe; the message pump acts on it, where posting a close is safe.
#include "platform/standin/output/interrupt.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#endif

namespace stand_in {

// Atomic, not only volatile: the signal may be taken on another thread (SDL's, the waker's).
Interruptions interruptions;
static_assert(std::atomic<int>::is_always_lock_free);

#ifndef __EMSCRIPTEN__

namespace {

int wake_pipe[2] = {-1, -1};

const char* signal_name(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void on_signal(int number) {
  if (interruptions.seen++ > 0) {
    // The second: the program ends at once, by the signal, as if it had not been caught.
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  interruptions.pending = number;
  int saved = errno;
  if (wake_pipe[1] >= 0) {
    ssize_t ignored = write(wake_pipe[1], "!", 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void catch_interruptions() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

bool interruption_pending() { return interruptions.pending != 0 && !interruptions.acted; }

const char* take_interruption() {
  interruptions.acted = true;
  return signal_name(interruptions.pending.load());
}

struct InterruptionWaker::Thread {
  explicit Thread(std::function<void()> wake_call) : wake(std::move(wake_call)) {
    if (pipe2(stop, O_CLOEXEC) != 0) stop[0] = stop[1] = -1;
    thread = std::thread([this] { run(); });
  }
  ~Thread() {
    if (stop[1] >= 0) {
      ssize_t ignored = write(stop[1], "!", 1);
      (void)ignored;
    }
    thread.join();
    for (int fd : stop)
      if (fd >= 0) close(fd);
  }
  void run() {
    if (wake_pipe[0] < 0 || stop[0] < 0) return;
    for (;;) {
      pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (fds[0].revents & POLLIN) {
        char drained[16];
        while (read(wake_pipe[0], drained, sizeof drained) > 0) {
        }
        wake();
      }
    }
  }
  std::function<void()> wake;
  int stop[2] = {-1, -1};
  std::thread thread;
};

InterruptionWaker::InterruptionWaker(std::function<void()> wake)
    : thread_(new Thread(std::move(wake))) {}

InterruptionWaker::~InterruptionWaker() { delete thread_; }

#else  // In the browser no signal comes.

void catch_interruptions() {}
bool interruption_pending() { return false; }
const char* take_interruption() { return "a signal"; }
struct InterruptionWaker::Thread {};
InterruptionWaker::InterruptionWaker(std::function<void()>) {}
InterruptionWaker::~InterruptionWaker() {}

#endif

}  // namespace stand_in
