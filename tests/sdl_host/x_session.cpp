// Private X server, child processes, commands and screenshots for the tests that drive real
// programs (see x_session.h).
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace x_session {

namespace {

// Drives real programs on an X display and looks at them through command-line tools. A test first
// points DISPLAY at a server of its own, then spawns programs that inherit it and write their
// output to a log file. Waiting for output means reading that log again on each poll, while window
// ids, geometry and pictures come from shell commands passed to run. server_pid and outer_display
// link the start of the private server to its stop: a pid above 0 means there is a server to end
// and an old DISPLAY to put back.
pid_t server_pid = -1;
std::string outer_display;

bool have_program(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A P6 picture as imagemagick writes it.
Image parse_ppm(const std::string& data) {
  Image image;
  std::istringstream in(data);
  std::string magic;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  // Only 8-bit colour passes, since Image keeps one byte for each channel; anything else, empty
  // input included, gives an image of width 0.
  if (magic != "P6" || max != 255 || image.width <= 0 || image.height <= 0) return Image{};
  // Exactly one whitespace byte ends the header. Skipping whitespace in general would also swallow
  // first pixels whose bytes happen to look like blanks.
  in.get();
  size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3;
  image.rgb.resize(n);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(n));
  if (static_cast<size_t>(in.gcount()) != n) return Image{};
  return image;
}

}  // namespace

std::string missing_requirements() {
  const char* display = std::getenv("DISPLAY");
  // This check has to pass before start_private_display, which copies DISPLAY into a std::string
  // and so needs it set.
  if (!display || !*display) return "DISPLAY is not set (run under xvfb-run)";
  for (const char* tool : {"xdotool", "import", "convert"})
    if (!have_program(tool)) return std::string(tool) + " is not installed";
  return "";
}

bool start_private_display(int width, int height) {
  // True here still leaves server_pid at -1, so private_display_running tells a private server
  // from the display that was given.
  if (!have_program("Xvfb")) return true;
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // Xvfb picks a free display number itself and writes it to this descriptor, which stays open
    // across the exec.
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy of the write end closed, a server that dies early shows up as end of
  // file below, not as a wait for the whole 20 seconds.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // The short poll lets the loop look at the deadline even while the server stays silent.
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  server_pid = pid;
  outer_display = std::getenv("DISPLAY");
  // The newline proves the number is complete: "57\n" becomes ":57". Programs spawned from now on
  // inherit it.
  setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);
  return true;
}

void stop_private_display() {
  if (server_pid <= 0) return;
  kill(server_pid, SIGTERM);
  waitpid(server_pid, nullptr, 0);
  server_pid = -1;
  setenv("DISPLAY", outer_display.c_str(), 1);
}

bool private_display_running() { return server_pid > 0; }

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log_path, const std::string& working_dir) {
  Child child;
  child.log_path = log_path;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return child;
  if (pid == 0) {
    int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // The caller's sanitizer options are kept and ours joined on with a colon: "a=1" becomes
    // "a=1:fast_unwind_on_malloc=0". This comes before the loop over environment, so an entry
    // there can still replace the whole value.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "fast_unwind_on_malloc=0").c_str(),
           1);
    setenv("LSAN_OPTIONS",
           (lsan + (lsan.empty() ? "" : ":") + "suppressions=" KORVATH_LSAN_SUPPRESSIONS).c_str(),
           1);
    for (const std::string& e : environment) {
      if (e.find('=') == std::string::npos)
        unsetenv(e.c_str());
      else
        putenv(strdup(e.c_str()));
    }
    // The log is already open, so a relative log_path counts from the parent's directory, but a
    // relative argv[0] from working_dir.
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  child.pid = pid;
  return child;
}

int wait_exit(Child& child, int timeout_ms) {
  if (child.pid <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) {
      // Once reaped, the pid may be given to another process; -1 makes a later kill_child do
      // nothing.
      child.pid = -1;
      // Death by a signal reads as in a shell: SIGSEGV, 11, gives 139.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill_child(child);
      return -1;
    }
    sleep_ms(20);
  }
}

void kill_child(Child& child) {
  if (child.pid <= 0) return;
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  child.pid = -1;
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int s = pclose(pipe);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> log_lines(const Child& child) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(child.log_path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string wait_for_line(const Child& child, const std::string& prefix, int timeout_ms,
                          size_t after) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::vector<std::string> lines = log_lines(child);
    // `after` is a line count taken before some action: with 12 lines then, the search starts at
    // the 13th, so an older line with the same prefix cannot match.
    for (size_t i = after; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return lines[i];
    // The deadline is checked after a look at the log, so even a timeout of 0 looks once.
    if (std::chrono::steady_clock::now() > deadline) return "";
    sleep_ms(20);
  }
}

std::string find_window(const std::string& name_regex, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::string out = run("xdotool search --onlyvisible --name '" + name_regex + "' 2>/dev/null");
    std::istringstream in(out);
    std::string id;
    if (in >> id) return id;
    if (std::chrono::steady_clock::now() > deadline) return "";
    sleep_ms(50);
  }
}

std::string find_window_titled(const std::string& title, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The quotes and colon make the match cover the whole title: "Maze" does not find a window
  // called "Old Maze".
  const std::string quoted = " \"" + title + "\":";
  for (;;) {
    // Lines such as:      0x800003 "Title": ()  200x100+860+724  +860+724
    std::istringstream in(run("xwininfo -root -children 2>/dev/null"));
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find(quoted);
      if (at == std::string::npos) continue;
      std::istringstream words(line);
      std::string id;
      if (words >> id) return id;
    }
    if (std::chrono::steady_clock::now() > deadline) return "";
    sleep_ms(50);
  }
}

Geometry window_geometry(const std::string& window) {
  // Lines such as: WINDOW=4194306 X=320 Y=312 WIDTH=640 HEIGHT=400 SCREEN=0
  std::istringstream in(run("xdotool getwindowgeometry --shell " + window + " 2>/dev/null"));
  Geometry g;
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    int value = std::atoi(line.c_str() + eq + 1);
    if (name == "X") g.x = value;
    if (name == "Y") g.y = value;
    if (name == "WIDTH") g.width = value;
    if (name == "HEIGHT") g.height = value;
  }
  return g;
}

Image screenshot(const std::string& window) {
  // A failed command prints no picture, which comes back as an empty Image. The depth of 8 is what
  // parse_ppm accepts.
  return parse_ppm(run("import -window " + window + " -depth 8 ppm:- 2>/dev/null"));
}

Image read_image(const std::string& path) {
  return parse_ppm(run("convert '" + path + "' -depth 8 ppm:- 2>/dev/null"));
}

double cpu_seconds(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or a ')', so counting fields
  // is reliable only after the last one.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  if (fields.size() < 13) return -1;
  // fields[0] is field 3, so field n sits at n - 3: 14 at 11 and 15 at 12.
  double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvath-x-XXXXXX";
  // mkdtemp writes the name it chose over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

}  // namespace x_session
