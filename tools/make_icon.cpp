// Draws the desktop icon: the walk's own 3D view down a corridor of the given wall image, the
// middle square of the viewport, with rounded corners, scaled to each of the usual icon sizes.
//
// Usage: make_icon WALL-IMAGE OUTDIR [SIZE...]
//   writes OUTDIR/NxN/apps/korvath.png (RGBA) for each size N, by default the desktop's
//   16 22 24 32 48 64 128 256 (the Windows build asks for its own), making the folders as
//   needed. Bad arguments, an image that does not load or a file that cannot be written: a
//   message on stderr and exit status 1.
#ifdef _WIN32
#include "tools/png/wic_png.h"
#else
#include <png.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/view3d.h"
#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

namespace {

// Heading 0 from the start cell looks down the long corridor, the picture of the walk.
constexpr int HEADING = 0;
// The viewport is 336 rows high; its middle square is the icon's source.
constexpr int SIDE = 336;
constexpr int LEFT = 320 - SIDE / 2, TOP = 32;
constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int MAX_SIZE = 1024;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "make_icon: %s\n", message.c_str());
  std::exit(1);
}

// Premultiplied RGBA, as floats so scaling down averages without rounding twice.
struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
};

// Inside the rounded square: the corner radius is an eighth of the side.
float coverage(int x, int y) {
  const float radius = SIDE / 8.0f;
  float cx = x + 0.5f, cy = y + 0.5f;
  float dx = std::max({radius - cx, cx - (SIDE - radius), 0.0f});
  float dy = std::max({radius - cy, cy - (SIDE - radius), 0.0f});
  float outside = std::sqrt(dx * dx + dy * dy) - radius;
  return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

std::vector<Pixel> rendered_square(const std::string& image_name) {
#ifndef _WIN32
  setenv("KORVATH_HOST", "headless", 1);
#endif
  memory_backend_start(memory_layout_windowed());
  init_world();
  Viewer.heading = HEADING;
  if (load_wall_image(image_name.c_str(), 1) != WALL_IMAGE_LOADED)
    fail("the wall image " + image_name + " could not be loaded");
  apply_wall_palette(WallImage.palette);
  build_wall_lists();
  clear_work_screen();
  draw_3d_view();  // ends with the present that shows it

  const unsigned char* base = memory_shown_buffer() + work_screen.work_offset;
  std::vector<Pixel> square(SIDE * SIDE);
  for (int y = 0; y < SIDE; ++y) {
    int row = TOP + y;
    int memory_row = work_screen.screen_orientation == -1 ? row : SCREEN_HEIGHT - 1 - row;
    for (int x = 0; x < SIDE; ++x) {
      const PaletteEntry& e =
          palette_state.palette_store[base[memory_row * SCREEN_WIDTH + LEFT + x]];
      float a = coverage(x, y);
      square[y * SIDE + x] = {a * (e.red >> 8), a * (e.green >> 8), a * (e.blue >> 8), a * 255};
    }
  }
  heap_release(&WallImage.pixels);
  memory_backend_stop();
  return square;
}

// Each target pixel is the area-weighted mean of the source pixels it covers.
std::vector<unsigned char> scaled(const std::vector<Pixel>& source, int size) {
  const double step = static_cast<double>(SIDE) / size;
  std::vector<unsigned char> rgba(size * size * 4);
  for (int ty = 0; ty < size; ++ty) {
    for (int tx = 0; tx < size; ++tx) {
      double y0 = ty * step, y1 = y0 + step, x0 = tx * step, x1 = x0 + step;
      Pixel sum;
      for (int sy = static_cast<int>(y0); sy < SIDE && sy < y1; ++sy) {
        double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < SIDE && sx < x1; ++sx) {
          double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const Pixel& p = source[sy * SIDE + sx];
          sum.r += static_cast<float>(w * p.r);
          sum.g += static_cast<float>(w * p.g);
          sum.b += static_cast<float>(w * p.b);
          sum.a += static_cast<float>(w * p.a);
        }
      }
      const float area = static_cast<float>(step * step);
      unsigned char* out = &rgba[(ty * size + tx) * 4];
      float a = sum.a / area;
      // Back from premultiplied; a fully transparent pixel keeps black.
      float unmul = a > 0 ? 255.0f / sum.a : 0.0f;
      out[0] = static_cast<unsigned char>(std::lround(std::min(255.0f, sum.r * unmul)));
      out[1] = static_cast<unsigned char>(std::lround(std::min(255.0f, sum.g * unmul)));
      out[2] = static_cast<unsigned char>(std::lround(std::min(255.0f, sum.b * unmul)));
      out[3] = static_cast<unsigned char>(std::lround(std::min(255.0f, a)));
    }
  }
  return rgba;
}

void write_png(const std::filesystem::path& path, const std::vector<unsigned char>& rgba,
               int size) {
#ifdef _WIN32
  if (!write_rgba_png_wic(path.string().c_str(), size, size, rgba.data()))
    fail("cannot write " + path.string());
#else
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), size * 4, nullptr))
    fail("cannot write " + path.string() + ": " + image.message);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make_icon WALL-IMAGE OUTDIR [SIZE...]\n", stderr);
    return 1;
  }
  std::vector<int> sizes(std::begin(ICON_SIZES), std::end(ICON_SIZES));
  if (argc > 3) sizes.clear();
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    long size = std::strtol(argv[i], &end, 10);
    // Above the square's 336 pixels (the web app's 512) each target pixel takes its share of
    // the one or two source pixels it covers.
    if (end == argv[i] || *end != '\0' || size < 1 || size > MAX_SIZE)
      fail(std::string("not an icon size from 1 to 1024: ") + argv[i]);
    sizes.push_back(static_cast<int>(size));
  }
  const std::vector<Pixel> square = rendered_square(argv[1]);
  for (int size : sizes) {
    std::filesystem::path dir = std::filesystem::path(argv[2]) /
                                (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) fail("cannot make " + dir.string() + ": " + error.message());
    write_png(dir / "korvath.png", scaled(square, size), size);
  }
  return 0;
}
