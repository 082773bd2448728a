// walk_gif: a recorded walk (a headless script, as KORVATH_RECORD writes it) played headless
// into an animated GIF, or a video, in one command.
//
// Usage: walk_gif SCRIPT OUT.gif|OUT.mp4|OUT.webm [--image FILE] [--fullscreen]
//   Runs maze_windowed (or with --fullscreen maze_fullscreen) from the tool's own folder on
//   the headless host with KORVATH_SCRIPT=SCRIPT and KORVATH_GIF=OUT.gif (KORVATH_VIDEO for a
//   name ending in .mp4 or .webm), on FILE or else on the wall image beside the tool (or
//   installed with it). The desktop settings of the environment (KORVATH_DEPTH, ...) pass
//   through. Exit 0 when the file was written, 1 when it was not (also for a wall image the
//   programs' reader does not load), 2 for a wrong command line (also an output named as the
//   script or the wall image).
//   Ctrl+C, SIGTERM and SIGHUP reach the program once, which completes the output up to then.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char usage_text[] =
    "Usage: walk_gif SCRIPT OUT.gif|OUT.mp4|OUT.webm [--image FILE] [--fullscreen]\n"
    "Plays a recorded walk (KORVATH_RECORD's file, or any headless script) without a display\n"
    "and writes the pictures it shows as an animated GIF (exact, for the page or a viewer of\n"
    "its own), or as a video by the name's extension: H.264 in MP4 (plays everywhere people\n"
    "share video) or VP9 in WebM, small enough for any chat.\n"
    "\n"
    "  --image FILE  the wall image (raw .mur or GIF); default: the one installed with the tool\n"
    "  --fullscreen  the full-screen program instead of the windowed one\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

bool ends_with(const std::string& name, const char* ext) {
  size_t n = std::strlen(ext);
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ext[i]) return false;
  }
  return true;
}

int usage_error(const char* what) {
  std::fprintf(stderr, "walk_gif: %s\n%s", what, usage_text);
  return 2;
}

fs::path own_folder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

bool readable_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), R_OK) == 0;
}

// The program takes its file name as one word of its command line, shorter than 80 bytes.
bool fits_command_line(const std::string& name) {
  return name.size() < 80 && name.find_first_of(" \t") == std::string::npos;
}

// The same file, links followed.
bool same_file(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The wall image loaded as the program will load it, by its own readers, on the memory
// backend: "" when it loads, else what the readers said of it. A walk on an image that does not
// load would only show the program's message.
std::string wall_image_problem(const fs::path& wall) {
  setenv("KORVATH_HOST", "headless", 1);  // the check shows nothing
  memory_backend_start(memory_layout_windowed());
  // The console's echo of the readers' words, caught: they are said once, below.
  char* echo = nullptr;
  size_t echo_size = 0;
  std::FILE* caught = open_memstream(&echo, &echo_size);
  std::FILE* const real_stderr = stderr;
  if (caught) stderr = caught;
  WallImage.pixels = nullptr;
  int loaded = load_wall_image(wall.c_str(), 1);
  if (caught) {
    stderr = real_stderr;
    std::fclose(caught);
  }
  std::string said(echo ? echo : "", echo_size);
  std::free(echo);
  heap_release(&WallImage.pixels);
  memory_backend_stop();
  if (loaded == WALL_IMAGE_LOADED) return "";
  // The last line the reader said is why it stopped.
  while (!said.empty() && said.back() == '\n') said.pop_back();
  size_t last = said.find_last_of('\n');
  std::string why = last == std::string::npos ? said : said.substr(last + 1);
  return why.empty() ? "can't load wall image" : why;
}

// The program while it runs: the signals that end a walk go to it, once each.
volatile pid_t running_program = 0;

void pass_on(int number) {
  if (running_program > 0) kill(running_program, number);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string image;
  bool fullscreen = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(usage_text, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("walk_gif 1.0");
      return 0;
    }
    if (arg == "--fullscreen") {
      fullscreen = true;
    } else if (arg == "--image") {
      if (i + 1 >= argc) return usage_error("--image needs a file");
      image = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return usage_error(("unknown option '" + arg + "'").c_str());
    } else {
      words.push_back(arg);
    }
  }
  if (words.size() != 2) return usage_error("a script and a GIF or video file name are needed");
  // The kind of file by its name: a video for .mp4 and .webm, else the GIF.
  bool video = ends_with(words[1], ".mp4") || ends_with(words[1], ".webm");
  const char* kind = video ? "video" : "GIF";
  std::error_code ec;
  fs::path script = fs::absolute(words[0], ec);
  fs::path gif = fs::absolute(words[1], ec);
  if (!readable_file(script)) {
    std::fprintf(stderr, "walk_gif: cannot read the script %s\n", words[0].c_str());
    return 1;
  }
  fs::path here = own_folder();
  fs::path program = here / (fullscreen ? "maze_fullscreen" : "maze_windowed");
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "walk_gif: the program %s is missing\n", program.c_str());
    return 1;
  }
  fs::path wall;
  if (!image.empty()) {
    wall = fs::absolute(image, ec);
  } else {
    // Beside the tool in a build, in share/korvath once installed.
    for (fs::path candidate : {here / "image.mur", here / ".." / "share" / "korvath" / "image.mur"})
      if (readable_file(candidate)) {
        wall = candidate.lexically_normal();
        break;
      }
    if (wall.empty()) {
      std::fprintf(stderr,
                   "walk_gif: no wall image is installed beside the tool; give one with "
                   "--image FILE\n");
      return 1;
    }
  }
  if (!readable_file(wall)) {
    std::fprintf(stderr, "walk_gif: cannot read the wall image %s\n", image.c_str());
    return 1;
  }
  // Written over an input, the walk would lose it.
  for (const auto& [input, what] : {std::pair{script, "script"}, std::pair{wall, "wall image"}})
    if (same_file(input, gif)) {
      std::fprintf(stderr, "walk_gif: %s is the %s; the %s needs a file of its own\n",
                   words[1].c_str(), what, kind);
      return 2;
    }
  if (std::string why = wall_image_problem(wall); !why.empty()) {
    std::fprintf(stderr, "walk_gif: the wall image %s does not load (%s); no %s is made\n",
                 wall.c_str(), why.c_str(), kind);
    return 1;
  }
  // A name the program cannot take is given as the name inside the image's own folder.
  std::string argument = wall.string();
  fs::path folder = fs::current_path(ec);
  if (!fits_command_line(argument)) {
    folder = wall.parent_path();
    argument = "./" + wall.filename().string();
    if (!fits_command_line(argument)) {
      std::fprintf(stderr,
                   "walk_gif: the programs take a wall-image name without blanks and "
                   "shorter than 80 bytes: %s\n",
                   wall.c_str());
      return 1;
    }
  }

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    for (const char* replaced :
         {"KORVATH_HOST=", "KORVATH_SCRIPT=", "KORVATH_GIF=", "KORVATH_VIDEO=", "KORVATH_RECORD="})
      if (v.rfind(replaced, 0) == 0) v.clear();
    if (!v.empty()) env.push_back(v);
  }
  env.push_back("KORVATH_HOST=headless");
  env.push_back("KORVATH_SCRIPT=" + script.string());
  env.push_back((video ? "KORVATH_VIDEO=" : "KORVATH_GIF=") + gif.string());
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program_name = program.string();
  std::vector<char*> args{program_name.data(), argument.data(), nullptr};

  fs::path started_in = fs::current_path(ec);
  if (folder != started_in && chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "walk_gif: cannot enter %s\n", folder.c_str());
    return 1;
  }
  // An old file of that name stays until the new one replaces it, and is not taken for it.
  struct stat old_gif {};
  bool had_old = stat(gif.c_str(), &old_gif) == 0;
  // The program runs in a process group of its own, so that a signal to this tool's group
  // (Ctrl+C in a terminal, a timeout) reaches it once, passed on from here, never twice (the
  // second would end it at once). Writing to the terminal from outside its foreground group
  // must not stop it.
  signal(SIGTTOU, SIG_IGN);
  // Held back until the program's number is known, and not held back in the program.
  sigset_t ending, before, none;
  sigemptyset(&ending);
  sigemptyset(&none);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, number);
  sigprocmask(SIG_BLOCK, &ending, &before);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  struct sigaction passing {};
  passing.sa_handler = pass_on;
  sigemptyset(&passing.sa_mask);
  passing.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &passing, nullptr);
  pid_t pid = 0;
  int spawned =
      posix_spawn(&pid, program_name.c_str(), nullptr, &attributes, args.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (spawned == 0) running_program = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (spawned != 0) {
    std::fprintf(stderr, "walk_gif: cannot start %s: %s\n", program_name.c_str(),
                 std::strerror(spawned));
    return 1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  running_program = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "walk_gif: %s ended with %s %d\n", program.filename().c_str(),
                 WIFEXITED(status) ? "status" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return 1;
  }
  struct stat new_gif {};
  if (stat(gif.c_str(), &new_gif) != 0 || !S_ISREG(new_gif.st_mode) ||
      (had_old && new_gif.st_ino == old_gif.st_ino && new_gif.st_dev == old_gif.st_dev)) {
    std::fprintf(stderr, "walk_gif: no %s was written to %s\n", kind, gif.c_str());
    return 1;
  }
  return 0;
}
