// walk_gif: a recorded walk (a headless script, as KORVATH_RECORD writes it) played headless
// into an animated GIF, or a video, in one command.
//
// Usage: walk_gif SCRIPT OUT.gif|OUT.mp4|OUT.webm [--image FILE] [--fullscreen]
//   Runs maze_windowed (or with --fullscreen maze_fullscreen) from the tool's own folder on
//   the headless host with KORVATH_SCRIPT=SCRIPT and KORVATH_GIF=OUT.gif (KORVATH_VIDEO for a
//   name ending in .mp4 or .webm), on FILE or else on the wall image beside the tool (or
//   installed with it). The desktop settings of the environment (KORVATH_DEPTH, ...) pass
//   through. Exit 0 when the file was written, 1 when it was not, 2 for a wrong command line.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != ext[i]) return false;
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
      std::fprintf(stderr, "walk_gif: no wall image is installed beside the tool; give one with "
                           "--image FILE\n");
      return 1;
    }
  }
  if (!readable_file(wall)) {
    std::fprintf(stderr, "walk_gif: cannot read the wall image %s\n", image.c_str());
    return 1;
  }
  // A name the program cannot take is given as the name inside the image's own folder.
  std::string argument = wall.string();
  fs::path folder = fs::current_path(ec);
  if (!fits_command_line(argument)) {
    folder = wall.parent_path();
    argument = "./" + wall.filename().string();
    if (!fits_command_line(argument)) {
      std::fprintf(stderr, "walk_gif: the programs take a wall-image name without blanks and "
                           "shorter than 80 bytes: %s\n", wall.c_str());
      return 1;
    }
  }

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    for (const char* replaced : {"KORVATH_HOST=", "KORVATH_SCRIPT=", "KORVATH_GIF=",
                                 "KORVATH_VIDEO=", "KORVATH_RECORD="})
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
  pid_t pid = 0;
  if (posix_spawn(&pid, program_name.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) {
    std::fprintf(stderr, "walk_gif: cannot start %s: %s\n", program_name.c_str(),
                 std::strerror(errno));
    return 1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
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
