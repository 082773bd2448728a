// first_picture COMMAND [ARGS...]: the milliseconds from starting COMMAND on the X display
// ($DISPLAY) to the first picture it puts there, for the start-up benchmark (start_up.py). The
// whole screen is read through shared memory over and over and compared with what it showed
// before the command started (on a server with a black root, a window mapped black shows
// nothing yet); the first difference is the first picture. The command is then killed.
// Prints the milliseconds, or fails after 20 seconds without a picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_picture COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "first_picture: no X display with shared memory\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XShmSegmentInfo segment{};
  XImage* image =
      XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                      ZPixmap, nullptr, &segment, width, height);
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  XShmGetImage(display, root, image, 0, 0, AllPlanes);
  const std::vector<char> before(image->data, image->data + bytes);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 1;
  for (;;) {
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (std::memcmp(image->data, before.data(), bytes) != 0) {
      std::printf("%.1f\n", ms);
      status = 0;
      break;
    }
    if (ms > 20000 || waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "first_picture: no picture from %s\n", argv[1]);
      break;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  XCloseDisplay(display);
  return status;
}
