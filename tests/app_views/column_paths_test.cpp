// Every way the rasterizer stores a face's columns (the column loop, and the SIMD paths where
// the machine has them) against the plain per-pixel reference, on generated faces: near and
// far, cut at the near plane at either end, parallel to the screen, in both row orders, and
// with images of many shapes laid against inaccessible pages, the tiles of the widest path
// starting at every column modulo 64. A face is drawn alone on a fresh
// cover, and in pairs nearest first, where the farther one keeps only what the nearer one
// leaves open; a farther one moved up or down may be refused instead, and every path refuses
// it where the column loop does and leaves the same cover.
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/column_blocks.h"
#include "app/column_tiles.h"
#include "reference_rasterizer.h"
#include "view_fixture.h"

namespace {

constexpr unsigned char kSentinel = 0xA5;

// A face seen from its front, ends in front of the viewer, one of them sometimes cut at the
// near plane (the cut end then remembers where it lay), sometimes parallel to the screen.
WallQuad random_face(std::mt19937& random) {
  std::uniform_real_distribution<double> log_depth(std::log(8.0), std::log(1400.0));
  auto depth = [&] { return -static_cast<int>(std::exp(log_depth(random))); };
  std::uniform_int_distribution<int> x(-1200, 1200), behind(-8, 300), choice(0, 7);
  int z1 = depth(), z2 = depth(), x1 = x(random), x2 = x(random);
  if (x1 < x2) std::swap(x1, x2);  // end 1 on the right
  int cx = x2, cz = z2;
  switch (choice(random)) {
    case 0:
    case 1:  // end 2 cut
      cx = x2;
      cz = behind(random);
      z2 = -8;
      break;
    case 2:  // end 1 cut
      cx = x1;
      cz = behind(random);
      z1 = -8;
      break;
    case 3:  // parallel to the screen
      z2 = z1;
      cz = z2;
      break;
    default:
      break;
  }
  return projected(x1, z1, x2, z2, cx, cz);
}

// The face moved up or down the screen: its columns then need not hold the horizon row, so a
// face behind it can leave a column's covered rows in two pieces.
WallQuad moved(WallQuad q, int rows) {
  q.bottom_end1 += rows;
  q.bottom_end2 += rows;
  q.top_end1 += rows;
  q.top_end2 += rows;
  return q;
}

struct Shape {
  int width, height;
};

class ColumnPaths : public ViewTest, public testing::WithParamInterface<Shape> {
 protected:
  // The screen as the reference paints the faces, farthest first.
  std::vector<unsigned char> reference_of(const std::vector<WallQuad>& far_to_near,
                                          const GuardedImage& image) {
    std::vector<unsigned char> screen(SCREEN_WIDTH * SCREEN_HEIGHT, kSentinel);
    for (const WallQuad& q : far_to_near) {
      reference::textured_wall(&q, image.pixels(), image.width(), image.height(), screen.data());
    }
    return screen;
  }
  // Whether the drawing buffer, read in logical rows, equals `expected`.
  bool shows(const std::vector<unsigned char>& expected) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      if (std::memcmp(&at(drawing(), 0, y), &expected[y * SCREEN_WIDTH], SCREEN_WIDTH) != 0) {
        return false;
      }
    }
    return true;
  }
};

TEST_P(ColumnPaths, EveryPathGivesTheReferencePixels) {
  const Shape shape = GetParam();
  GuardedImage image(shape.width, shape.height, true, [](int u, int v) {
    return static_cast<unsigned char>(1 + (u * 7 + v * 13) % 251);
  });
  const struct {
    int path;
    const char* name;
  } paths[] = {{COLUMN_LOOP, "column loop"},
               {SSSE3_BLOCKS, "SSSE3"},
               {AVX2_STRIPS, "AVX2"},
               {AVX512_TILES, "AVX-512"}};
  std::mt19937 random(20 * shape.width + shape.height);
  std::uniform_int_distribution<int> rows(-150, 150);
  for (int n = 0; n < 120; ++n) {
    if (n == 60) restart(1);
    const WallQuad near_face = random_face(random);
    const WallQuad far_face =
        n % 3 == 0 ? moved(random_face(random), rows(random)) : random_face(random);
    const std::vector<unsigned char> alone = reference_of({near_face}, image);
    const std::vector<unsigned char> pair = reference_of({far_face, near_face}, image);
    // Tiles starting at every column modulo 64 in turn.
    view_testing.tile_shift = (29 * n) % 64;
    // What the column loop makes of the face behind: drawn or refused, and the cover after it.
    int behind_result = 0;
    CoverRows behind_cover = {};
    for (const auto& path : paths) {
      set_widest_column_path(path.path);
      fill(drawing(), kSentinel);
      begin_frame_behind_cover();
      ASSERT_EQ(draw_wall_behind_cover(&near_face, image.pixels(), image.width(), image.height()),
                0);
      ASSERT_TRUE(shows(alone)) << path.name << ", face " << n << " alone";
      const int result =
          draw_wall_behind_cover(&far_face, image.pixels(), image.width(), image.height());
      if (path.path == COLUMN_LOOP) {
        behind_result = result;
        behind_cover = cover;
      }
      ASSERT_EQ(result, behind_result) << path.name << ", face " << n << " behind another";
      ASSERT_EQ(std::memcmp(&cover, &behind_cover, sizeof cover), 0)
          << path.name << ", face " << n << " behind another: the cover";
      if (result == 0) {
        ASSERT_TRUE(shows(pair)) << path.name << ", face " << n << " behind another";
      }
      fill(drawing(), kSentinel);
      draw_textured_wall(&near_face, image.pixels(), image.width(), image.height());
      ASSERT_TRUE(shows(alone)) << path.name << ", face " << n << " painted";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Images, ColumnPaths,
                         testing::Values(Shape{64, 64}, Shape{128, 128}, Shape{97, 53}, Shape{1, 1},
                                         Shape{16, 256}, Shape{256, 256}, Shape{1024, 64},
                                         Shape{4096, 8}, Shape{130, 3}, Shape{3, 40000}),
                         [](const testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
