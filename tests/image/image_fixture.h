// What the image readers' tests share: a fresh library on the memory backend per case, a
// temporary directory, and the readers called on bytes with what they reported.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/image/gif_writer.h"

namespace image_testing {

using gif_writer::Bytes;

// A directory under /tmp, removed with everything in it at the end of the case.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct GifResult {
  bool ok = false;
  Bytes pixels;    // width x height bytes when ok
  int width = -7;  // -7: never stored
  int height = -7;
  Bytes palette;  // the 768-byte buffer after the call
  std::vector<std::string> messages;
  int presents = 0;             // presents made during the call
  bool screen_changed = false;  // the work screen differs from before the call
};

// Console lines written during fn(), in order.
std::vector<std::string> console_lines_during(void (*fn)(void*), void* context);

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the bytes to a file and reads it with load_gif; the palette buffer starts as
  // palette_fill (768 bytes; empty: every byte 0xA5).
  GifResult load_gif_bytes(const Bytes& bytes, int verbose = 1, Bytes palette_fill = {});
  GifResult load_gif_file(const std::string& path, int verbose = 1, Bytes palette_fill = {});

  TempDir temp;
};

}  // namespace image_testing
