// The one loading call: which reader a name asks for, what each outcome leaves in WallImage,
// and what is said on the console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/wall_image.h"
#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"
#include "zorv/zorv.h"

namespace {

using gif_writer::Bytes;

// A raw file of a 3 x 2 image whose palette is all 0x11 and whose pixels are 7.
Bytes raw_3x2() {
  Bytes f = {0, 3, 0, 2};
  f.insert(f.end(), 768, 0x11);
  f.insert(f.end(), 6, 7);
  return f;
}

// A GIF of a 3 x 2 image with a 2-entry colour table: (0x22, 0x33, 0x44) and white.
Bytes gif_3x2() {
  gif_writer::GifLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.bits = 1;
  layout.palette = {0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF};
  return gif_writer::encode(layout, {0, 1, 0, 1, 0, 1});
}

struct LoadCase {
  const char* file_name;  // written with `bytes` unless bytes is empty
  Bytes bytes;
  int result;
  int width;            // when loaded
  unsigned char red_0;  // palette[0] afterwards
  unsigned char red_2;  // palette[6]: entry 2, which the GIF's table does not give
  std::vector<std::string> messages;
};

class WallImageLoad : public image_testing::ImageTest {};

TEST_F(WallImageLoad, TheNameChoosesTheReaderAndTheResultSaysWhatCameOfIt) {
  const std::vector<std::string> gif_done = {"Decompressing...", "done."};
  const LoadCase cases[] = {
      {"walls.mur", raw_3x2(), WALL_IMAGE_LOADED, 3, 0x11, 0x11, {}},
      {"walls", raw_3x2(), WALL_IMAGE_LOADED, 3, 0x11, 0x11, {}},
      {"walls.gi", raw_3x2(), WALL_IMAGE_LOADED, 3, 0x11, 0x11, {}},
      {"walls.gif", gif_3x2(), WALL_IMAGE_LOADED, 3, 0x22, 0, gif_done},
      {"WALLS.GiF", gif_3x2(), WALL_IMAGE_LOADED, 3, 0x22, 0, gif_done},
      {"xgif", gif_3x2(), WALL_IMAGE_LOADED, 3, 0x22, 0, gif_done},  // no dot needed
      {"walls.gif", raw_3x2(), WALL_IMAGE_BAD_GIF, 0, 0, 0, {"not a GIF file (GIF87a)"}},
      {"walls.mur", {0, 0, 0, 2}, WALL_IMAGE_BAD_RAW, 0, 0, 0, {}},  // 0 wide
      {"absent.gif", {}, WALL_IMAGE_MISSING, 0, 0, 0, {}},
      {"absent.mur", {}, WALL_IMAGE_MISSING, 0, 0, 0, {}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + std::to_string(c.bytes.size()));
    const std::string path = temp.file(c.file_name);
    std::remove(path.c_str());
    if (!c.bytes.empty()) {
      ASSERT_TRUE(gif_writer::write_file(path, c.bytes));
    }
    // What a previous image left must not show through.
    std::memset(WallImage.palette, 0x99, sizeof WallImage.palette);
    WallImage.width = WallImage.height = 99;

    struct Call {
      const char* name;
      int result;
    } call{path.c_str(), 0};
    std::vector<std::string> messages = image_testing::console_lines_during(
        [](void* context) {
          auto* k = static_cast<Call*>(context);
          k->result = load_wall_image(k->name, 1);
        },
        &call);

    EXPECT_EQ(call.result, c.result);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(WallImage.pixels != nullptr, c.result == WALL_IMAGE_LOADED);
    if (c.result == WALL_IMAGE_LOADED) {
      EXPECT_EQ(WallImage.width, c.width);
      EXPECT_EQ(WallImage.height, 2);
    }
    if (c.result == WALL_IMAGE_MISSING) {
      EXPECT_EQ(WallImage.width, 0);
    }
    EXPECT_EQ(WallImage.palette[0], c.red_0);
    EXPECT_EQ(WallImage.palette[6], c.red_2);
    heap_release(&WallImage.pixels);
  }
}

TEST_F(WallImageLoad, ALoadReplacesTheImageBeforeIt) {
  const std::string first = temp.file("first.mur");
  const std::string second = temp.file("second.gif");
  ASSERT_TRUE(gif_writer::write_file(first, raw_3x2()));
  ASSERT_TRUE(gif_writer::write_file(second, gif_3x2()));
  ASSERT_EQ(load_wall_image(first.c_str(), 0), WALL_IMAGE_LOADED);
  EXPECT_EQ(WallImage.pixels[0], 7);
  // The block of the first load is released (the sanitizer build sees a leak otherwise).
  ASSERT_EQ(load_wall_image(second.c_str(), 0), WALL_IMAGE_LOADED);
  EXPECT_EQ(WallImage.pixels[1], 1);
  EXPECT_EQ(load_wall_image(temp.file("none.mur").c_str(), 0), WALL_IMAGE_MISSING);
  EXPECT_EQ(WallImage.pixels, nullptr);
}

TEST_F(WallImageLoad, ResetForgetsTheImageWithoutFreeingIt) {
  unsigned char not_from_the_heap[4] = {};
  WallImage.pixels = not_from_the_heap;
  WallImage.width = 2;
  WallImage.palette[5] = 1;
  reset_wall_image();
  EXPECT_EQ(WallImage.pixels, nullptr);
  EXPECT_EQ(WallImage.width, 0);
  EXPECT_EQ(WallImage.palette[5], 0);
}

}  // namespace
