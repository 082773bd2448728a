// Renders one frame of the maze off-screen, as the walk would show it from a given viewer
// state, and writes it as a PNG (to look at) and as raw palette indices (to compare).
//
// Usage: maze_render --image FILE [--x X] [--y Y] [--heading H] [--shift S] [--map]
//                    [--out PREFIX] [--repeat N]
//
// The image is loaded as the program loads it (a name ending in "gif", in any case, is read as
// GIF, anything else as the raw format) and its palette installed; the frame goes through the
// memory backend. --out writes PREFIX.png and PREFIX.raw (640 x 400 bytes, row 0 first);
// --repeat draws the frame N times, for timing, and keeps the last. Bad arguments or an image
// that does not load: a message on stderr and exit status 1.
#ifdef _WIN32
#include "platform/win32/arguments.h"
#include "tools/png/wic_png.h"
#else
#include <png.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/map_view.h"
#include "app/view3d.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

const char kUsage[] =
    "usage: maze_render --image FILE [--x X] [--y Y] [--heading H] [--shift S] [--map]\n"
    "                   [--out PREFIX] [--repeat N]\n"
    "  --x, --y     viewer position in position units, 0..16383 (default 3072, 3072)\n"
    "  --heading    0..255, 64 looks toward row 0 (default 64)\n"
    "  --shift      map scale shift 0..7 (default 2)\n"
    "  --map        draw the map view instead of the 3D view\n"
    "  --out        write PREFIX.png and PREFIX.raw (640 x 400 palette indices)\n"
    "  --repeat     draw the frame N times (default 1)\n";

struct Options {
  std::string image;
  int x = 3072, y = 3072, heading = 64, shift = 2, repeat = 1;
  bool map = false;
  std::string out;
};

[[noreturn]] void fail(const std::string& message, bool usage = false) {
  std::fprintf(stderr, "maze_render: %s\n", message.c_str());
  if (usage) std::fputs(kUsage, stderr);
  std::exit(1);
}

int parse_int(const char* option, const char* text, long lo, long hi) {
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE)
    fail(std::string(option) + " needs a number, not \"" + text + "\"", true);
  if (value < lo || value > hi)
    fail(std::string(option) + " " + text + " is outside " + std::to_string(lo) + ".." +
         std::to_string(hi));
  return static_cast<int>(value);
}

Options parse(int argc, char** argv) {
  Options o;
  bool have_image = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--map") {
      o.map = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    const bool takes_value = arg == "--image" || arg == "--x" || arg == "--y" ||
                             arg == "--heading" || arg == "--shift" || arg == "--out" ||
                             arg == "--repeat";
    if (!takes_value) fail("unknown option \"" + arg + "\"", true);
    if (i + 1 >= argc) fail(arg + " needs a value", true);
    const char* value = argv[++i];
    if (arg == "--image") {
      o.image = value;
      have_image = true;
    } else if (arg == "--out") {
      if (*value == '\0') fail("--out needs a non-empty prefix", true);
      o.out = value;
    } else if (arg == "--x") {
      o.x = parse_int("--x", value, 0, 16383);
    } else if (arg == "--y") {
      o.y = parse_int("--y", value, 0, 16383);
    } else if (arg == "--heading") {
      o.heading = parse_int("--heading", value, 0, 255);
    } else if (arg == "--shift") {
      o.shift = parse_int("--shift", value, 0, 7);
    } else if (arg == "--repeat") {
      o.repeat = parse_int("--repeat", value, 1, 1000000000);
    }
  }
  if (!have_image) fail("--image FILE is required", true);
  return o;
}

// The presented work screen, row 0 first.
std::vector<unsigned char> shown_work_screen() {
  const unsigned char* base = memory_shown_buffer() + work_screen.work_offset;
  std::vector<unsigned char> rows(SCREEN_WIDTH * SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    int memory_row = work_screen.screen_orientation == -1 ? y : SCREEN_HEIGHT - 1 - y;
    std::memcpy(&rows[y * SCREEN_WIDTH], base + memory_row * SCREEN_WIDTH, SCREEN_WIDTH);
  }
  return rows;
}

void write_raw(const std::string& path, const std::vector<unsigned char>& indices) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail("cannot write " + path + ": " + std::strerror(errno));
  bool ok = std::fwrite(indices.data(), 1, indices.size(), f) == indices.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) fail("cannot write " + path);
}

void write_png(const std::string& path, const std::vector<unsigned char>& indices) {
  std::vector<unsigned char> rgb(indices.size() * 3);
  for (size_t i = 0; i < indices.size(); ++i) {
    const PaletteEntry& e = palette_state.palette_store[indices[i]];
    rgb[3 * i] = static_cast<unsigned char>(e.red >> 8);
    rgb[3 * i + 1] = static_cast<unsigned char>(e.green >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(e.blue >> 8);
  }
#ifdef _WIN32
  if (!write_rgb_png_wic(path.c_str(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data()))
    fail("cannot write " + path);
#else
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = SCREEN_WIDTH;
  image.height = SCREEN_HEIGHT;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), SCREEN_WIDTH * 3, nullptr)) {
    fail("cannot write " + path + ": " + image.message);
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  use_ansi_arguments(&argc, &argv);  // the names Explorer gives, as the programs take them
#endif
  Options o = parse(argc, argv);

  // Off-screen only: the stand-in needs no real window for the presents' message pumping.
#ifndef _WIN32
  setenv("KORVATH_HOST", "headless", 1);
#endif
  memory_backend_start(memory_layout_windowed());

  init_world();
  Viewer.x = o.x;
  Viewer.y = o.y;
  Viewer.heading = static_cast<unsigned char>(o.heading);
  Viewer.map_shift = o.shift;

  if (load_wall_image(o.image.c_str(), 1) != WALL_IMAGE_LOADED)
    fail("the wall image " + o.image + " could not be loaded");
  apply_wall_palette(WallImage.palette);
  build_wall_lists();

  // As the walk starts: both buffers black, so nothing the loader printed shows.
  clear_work_screen();
  present_screen();
  clear_work_screen();
  for (int i = 0; i < o.repeat; ++i) {
    if (o.map) {
      draw_map_view();
    } else {
      draw_3d_view();
    }
  }

  if (!o.out.empty()) {
    std::vector<unsigned char> indices = shown_work_screen();
    write_raw(o.out + ".raw", indices);
    write_png(o.out + ".png", indices);
  }
  heap_release(&WallImage.pixels);
  memory_backend_stop();
  return 0;
}
