// PNG and raw files of a desktop picture, through libpng.
#include "platform/standin/host/capture.h"

#include "platform/standin/output/output_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace stand_in {

namespace {

// A capture appears under its name only once it is whole (a full disk or a failed write leaves
// nothing half-written behind), as the recordings do.
template <typename Body>
bool write_whole(const std::string& path, std::string* error, Body body) {
  OutputFile file;
  if (!file.open(path, error)) return false;
  std::FILE* f = file.stream();
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  return body(f, error) && file.commit(error);
}

// libpng reports failure by longjmp, so everything it can jump over lives in the caller and
// nothing here is changed after setjmp.
bool encode_png(std::FILE* f, int width, int height, png_bytep* row_pointers, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    *error = "out of memory";
    return false;
  }
  png_structp const png_kept = png;
  png_infop const info_kept = info;
  errno = 0;
  if (setjmp(png_jmpbuf(png_kept))) {
    // A failed write of the file leaves its reason in errno.
    *error = errno ? std::strerror(errno) : "libpng could not write it";
    png_structp p = png_kept;
    png_infop i = info_kept;
    png_destroy_write_struct(&p, &i);
    return false;
  }
  png_init_io(png_kept, f);
  png_set_IHDR(png_kept, info_kept, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png_kept, info_kept);
  png_write_image(png_kept, row_pointers);
  png_write_end(png_kept, nullptr);
  png_structp p = png_kept;
  png_infop i = info_kept;
  png_destroy_write_struct(&p, &i);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string* error) {
  if (picture.width <= 0 || picture.height <= 0) {
    *error = "nothing is shown";
    return false;
  }
  std::vector<png_byte> rows(static_cast<size_t>(picture.width) *
                             static_cast<size_t>(picture.height) * 3);
  for (size_t i = 0; i < picture.rgb.size() && 3 * i + 2 < rows.size(); ++i) {
    rows[3 * i] = static_cast<png_byte>(picture.rgb[i] >> 16);
    rows[3 * i + 1] = static_cast<png_byte>(picture.rgb[i] >> 8);
    rows[3 * i + 2] = static_cast<png_byte>(picture.rgb[i]);
  }
  std::vector<png_bytep> row_pointers(static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y)
    row_pointers[static_cast<size_t>(y)] =
        rows.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3;

  return write_whole(path, error, [&](std::FILE* f, std::string* why) {
    return encode_png(f, picture.width, picture.height, row_pointers.data(), why);
  });
}

bool write_raw(const std::string& path, const Picture& picture, std::string* error) {
  return write_whole(path, error, [&](std::FILE* f, std::string* why) {
    if (picture.raw.empty() ||
        std::fwrite(picture.raw.data(), 1, picture.raw.size(), f) == picture.raw.size())
      return true;
    *why = std::strerror(errno);
    return false;
  });
}

}  // namespace stand_in
