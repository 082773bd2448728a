// wallimage: loads a wall image with the system's own readers, as the program does, without a
// display, and tells what came of it. For checking files, converting them to the raw format and
// to PNG, and timing the readers.
//
// Usage: wallimage FILE [--out PREFIX] [--repeat N]
//   The reader is chosen by the name as the program chooses it (a name longer than 3
//   characters ending in "gif" in any letter case: GIF; anything else: raw). Every console
//   message of the load and then "W x H" go to standard output, or for a raw file refused
//   one line saying why. Exit 0 when an image was loaded, 1 otherwise.
//   --out PREFIX  also writes PREFIX.mur (raw wall-image format) and PREFIX.png (RGB), each
//                 whole or not at all.
//   --repeat N    loads the file N times (for timing); the last load counts.
//
// The library's console runs on the memory backend. It echoes each line to standard error;
// while the readers run, standard error is pointed at standard output, so the messages land
// there in order with the tool's own output.
#ifdef _WIN32
#include "platform/win32/arguments.h"
#include "tools/png/wic_png.h"
#else
#include <png.h>
#include <signal.h>

#include "platform/standin/output/output_file.h"
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

struct Options {
  std::string file;
  std::string out_prefix;
  long repeat = 1;
};

void usage() { std::fputs("usage: wallimage FILE [--out PREFIX] [--repeat N]\n", stderr); }

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" || arg == "--repeat") {
      if (i + 1 >= argc) return std::nullopt;
      const std::string value = argv[++i];
      if (arg == "--out") {
        if (value.empty()) return std::nullopt;
        o.out_prefix = value;
      } else {
        char* end = nullptr;
        errno = 0;
        o.repeat = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || o.repeat < 1) return std::nullopt;
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return std::nullopt;
    } else if (!have_file) {
      o.file = arg;
      have_file = true;
    } else {
      return std::nullopt;
    }
  }
  if (!have_file || o.file.empty()) return std::nullopt;
  return o;
}

// Points standard error at standard output for its lifetime.
class EchoToStdout {
 public:
  EchoToStdout() {
    std::fflush(stdout);
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0) dup2(STDOUT_FILENO, STDERR_FILENO);
  }
  ~EchoToStdout() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  EchoToStdout(const EchoToStdout&) = delete;
  EchoToStdout& operator=(const EchoToStdout&) = delete;

 private:
  int saved_ = -1;
};

// One load, as the program does it; WallImage holds the image. Returns what came of it.
int load_once(const std::string& name) {
  int loaded = load_wall_image(name.c_str(), 1);
  if (loaded == WALL_IMAGE_MISSING) {
    console_write("can't find file");
    present_and_keep();
  }
  return loaded;
}

// Why the raw reader gave no image, as one line: the readers say nothing of it themselves.
std::string raw_refusal(const std::string& name) {
  const long long length = file_length(name.c_str());
  const long long count = static_cast<long long>(WallImage.width) * WallImage.height;
  std::string why;
  if (length < 4) {
    why = "the file holds " + std::to_string(length) + (length == 1 ? " byte" : " bytes") +
          ", fewer than the 4 of a raw file's width and height";
  } else if (count == 0) {
    why = std::to_string(WallImage.width) + " x " + std::to_string(WallImage.height) +
          " is an image without pixels";
  } else if (count > MAX_WALL_IMAGE_PIXELS) {
    why = std::to_string(WallImage.width) + " x " + std::to_string(WallImage.height) +
          " is more than the " + std::to_string(MAX_WALL_IMAGE_PIXELS) +
          " pixels a wall image may have";
  } else {
    why = "not enough memory for its " + std::to_string(count) + " pixels";
  }
  return "can't load wall image: " + why;
}

bool write_raw(std::FILE* f) {
  const unsigned char header[4] = {static_cast<unsigned char>(WallImage.width >> 8),
                                   static_cast<unsigned char>(WallImage.width),
                                   static_cast<unsigned char>(WallImage.height >> 8),
                                   static_cast<unsigned char>(WallImage.height)};
  const size_t count = static_cast<size_t>(WallImage.width) * WallImage.height;
  return std::fwrite(header, 1, 4, f) == 4 && std::fwrite(WallImage.palette, 1, 768, f) == 768 &&
         std::fwrite(WallImage.pixels, 1, count, f) == count;
}

#ifdef _WIN32
// Writes a file under a temporary name beside it and renames it once it is whole, so that a
// full disk or a failed write leaves nothing half-written behind. "" when written, else why not.
std::string write_whole(const std::string& path, bool (*write)(const std::string&)) {
  const std::string temporary = path + ".part";
  std::string why;
  errno = 0;
  if (write(temporary)) {
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (!error) return "";
    why = error.message();
  } else {
    why = errno ? std::strerror(errno) : "the image could not be encoded";
  }
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return why;
}

bool write_raw_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = write_raw(f);
  return std::fclose(f) == 0 && ok;
}

bool write_png_file(const std::string& path) {
  const int width = WallImage.width;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * 3 * WallImage.height);
  for (size_t i = 0; i < static_cast<size_t>(width) * WallImage.height; ++i)
    std::memcpy(&rgb[3 * i], &WallImage.palette[3 * WallImage.pixels[i]], 3);
  return write_rgb_png_wic(path.c_str(), width, WallImage.height, rgb.data());
}
#else
bool write_png(std::FILE* f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const int width = WallImage.width;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(WallImage.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < WallImage.height; ++y) {
    const unsigned char* pixels = WallImage.pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) std::memcpy(&row[3 * x], &WallImage.palette[3 * pixels[x]], 3);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Written as the programs write their files (stand-in's OutputFile): whole or not at all,
// through a link to its target, straight into a device or FIFO. "" when written, else why not.
std::string write_whole(const std::string& path, bool (*write)(std::FILE*)) {
  stand_in::OutputFile file;
  std::string why;
  if (!file.open(path, &why)) return why;
  errno = 0;
  std::FILE* f = file.stream();
  if (f == nullptr || !write(f)) {
    why = errno ? std::strerror(errno) : "the image could not be encoded";
    file.abandon();
    return why;
  }
  return file.commit(&why) ? "" : why;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  use_ansi_arguments(&argc, &argv);  // the names Explorer gives, as the programs take them
#endif
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    usage();
    return 1;
  }
#ifndef _WIN32
  setenv("KORVATH_HOST", "headless", 1);  // the tool never shows anything
  signal(SIGXFSZ, SIG_IGN);               // a file-size limit is a write that fails, said as one
#endif
  memory_backend_start(memory_layout_windowed());

  WallImage.pixels = nullptr;
  int loaded = WALL_IMAGE_MISSING;
  {
    EchoToStdout echo;
    for (long i = 0; i < options->repeat; ++i) loaded = load_once(options->file);
  }

  int status = 1;
  if (WallImage.pixels != nullptr) {
    std::printf("%d x %d\n", WallImage.width, WallImage.height);
    status = 0;
    if (!options->out_prefix.empty()) {
      const std::string mur = options->out_prefix + ".mur";
      const std::string png = options->out_prefix + ".png";
#ifdef _WIN32
      using Writer = bool (*)(const std::string&);
      const std::pair<std::string, Writer> outputs[] = {{mur, write_raw_file},
                                                        {png, write_png_file}};
#else
      using Writer = bool (*)(std::FILE*);
      const std::pair<std::string, Writer> outputs[] = {{mur, write_raw}, {png, write_png}};
#endif
      for (const auto& [path, write] : outputs) {
        const std::string why = write_whole(path, write);
        if (why.empty()) continue;
        std::fprintf(stderr, "wallimage: cannot write %s: %s\n", path.c_str(), why.c_str());
        status = 1;
      }
    }
  } else if (loaded == WALL_IMAGE_BAD_RAW) {
    std::printf("%s\n", raw_refusal(options->file).c_str());
  }
  std::fflush(stdout);
  heap_release(&WallImage.pixels);
  memory_backend_stop();
  return status;
}
