// A sweep over viewer states: positions across every free cell (the cell's middle, the
// collision margin of 256 position units from its walls, and its very edges), headings all
// round, both views, every map scale, and images of several shapes laid against inaccessible
// pages. Every frame must keep to the viewport, read no texel outside the image and equal,
// pixel for pixel, the same frame painted in order; the faces of every fourth frame, drawn
// again one after the other, must give the same pixels as the per-pixel reference. The states
// are subsampled deterministically so that every heading and scale is still met; one sweep per
// map row takes every heading at every position.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/column_blocks.h"
#include "app/column_strips.h"
#include "app/column_tiles.h"
#include "reference_rasterizer.h"
#include "view_fixture.h"

namespace {

constexpr unsigned char kSentinel = 0xA5;

std::vector<WallQuad> frame_quads;
void record_quad(const WallQuad* q) { frame_quads.push_back(*q); }

struct Position {
  int x, y;
};

std::vector<Position> sweep_positions() {
  const int offsets[] = {0, 256, 1024, 1792, 2047};
  std::vector<Position> positions;
  for (int r = 1; r < 7; ++r)
    for (int c = 1; c < 7; ++c)
      if (cell_is_free(c, r))
        for (int oy : offsets)
          for (int ox : offsets) positions.push_back({2048 * c + ox, 2048 * r + oy});
  return positions;
}

class ViewSweep : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    auto texel = [](int u, int v) {
      return static_cast<unsigned char>(1 + (u * 7 + v * 13) % 254);
    };
    const int shapes[][2] = {{64, 64}, {1, 1}, {97, 53}, {1024, 64}, {4096, 8}};
    for (auto [w, h] : shapes)
      for (bool at_end : {true, false})
        images_.push_back(std::make_unique<GuardedImage>(w, h, at_end, texel));
  }

  // Draws both views for one state and checks the border of each frame.
  void check_state(int x, int y, int heading, int image, int shift, bool compare) {
    Viewer.x = x;
    Viewer.y = y;
    Viewer.heading = static_cast<unsigned char>(heading);
    Viewer.map_shift = shift;
    images_[image]->install();

    frame_quads.clear();
    view_testing.wall_quad_hook = record_quad;
    fill(drawing(), kSentinel);
    draw_3d_view();
    view_testing.wall_quad_hook = nullptr;
    ASSERT_TRUE(border_holds(shown(), kSentinel))
        << "3D view wrote outside the viewport at " << x << "," << y << " heading " << heading
        << " image " << image;
    frame_.assign(shown(), shown() + SCREEN_WIDTH * SCREEN_HEIGHT);
    fill(drawing(), kSentinel);
    draw_3d_view_in_order();
    ASSERT_TRUE(std::equal(frame_.begin(), frame_.end(), shown()))
        << "3D view differs from the frame painted in order at " << x << "," << y << " heading "
        << heading << " image " << image;
    if (compare) {
      ASSERT_TRUE(faces_match_reference(*images_[image]))
          << "faces differ from the reference at " << x << "," << y << " heading " << heading
          << " image " << image;
    }

    fill(drawing(), kSentinel);
    draw_map_view();
    ASSERT_TRUE(border_holds(shown(), 0)) << "map view wrote outside the viewport at " << x << ","
                                          << y << " heading " << heading << " shift " << shift;
  }

  // The frame's faces drawn again on a cleared screen, and by the reference on its own.
  bool faces_match_reference(const GuardedImage& image) {
    fill(drawing(), 0);
    reference_screen_.assign(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
    for (const WallQuad& q : frame_quads) {
      draw_textured_wall(&q, image.pixels(), image.width(), image.height());
      reference::textured_wall(&q, image.pixels(), image.width(), image.height(),
                               reference_screen_.data());
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      if (std::memcmp(&at(drawing(), 0, y), &reference_screen_[y * SCREEN_WIDTH], SCREEN_WIDTH))
        return false;
    }
    return true;
  }

  // Every pixel outside the viewport holds `value`, compared a row or a margin at a time.
  bool border_holds(unsigned char* work, unsigned char value) {
    unsigned char row[SCREEN_WIDTH];
    std::memset(row, value, sizeof row);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      const unsigned char* r = &at(work, 0, y);
      if (y < kViewTop || y > kViewBottom) {
        if (std::memcmp(r, row, SCREEN_WIDTH) != 0) return false;
      } else if (std::memcmp(r, row, kViewLeft) != 0 ||
                 std::memcmp(r + kViewRight + 1, row, SCREEN_WIDTH - kViewRight - 1) != 0) {
        return false;
      }
    }
    return true;
  }

  void sweep(int stride) {
    build_wall_lists();
    std::vector<Position> positions = sweep_positions();
    int n = 0;
    for (size_t p = 0; p < positions.size(); p += stride) {
      for (int k = 0; k < 16; ++k, ++n) {
        int heading = (static_cast<int>(p) * 5 + 16 * k) % 256;
        check_state(positions[p].x, positions[p].y, heading, n % images(),
                    n % 8 == 0 ? 7 : (n * 3) % 8, n % 4 == 0);
        if (HasFatalFailure()) return;
      }
    }
    // Every heading at the start and at positions right against walls.
    const Position full_turns[] = {
        {3072, 3072}, {2048 + 256, 2048 + 256}, {2048, 2048}, {6 * 2048 + 2047, 6 * 2048 + 2047}};
    for (Position pos : full_turns)
      for (int heading = 0; heading < 256; ++heading) {
        check_state(pos.x, pos.y, heading, heading % images(), heading % 8, heading % 4 == 1);
        if (HasFatalFailure()) return;
      }
  }

  // Every heading at every position of the grid in one map row; the images and map scales take
  // turns, and every sixteenth frame is compared with the reference.
  void full_sweep(int row) {
    build_wall_lists();
    int n = 0;
    for (Position pos : sweep_positions()) {
      if (pos.y / 2048 != row) continue;
      for (int heading = 0; heading < 256; ++heading, ++n) {
        check_state(pos.x, pos.y, heading, n % images(), (n / 8) % 8, n % 16 == 3);
        if (HasFatalFailure()) return;
      }
    }
  }

  int images() const { return static_cast<int>(images_.size()); }

  std::vector<std::unique_ptr<GuardedImage>> images_;
  std::vector<unsigned char> reference_screen_;
  std::vector<unsigned char> frame_;
};

TEST_F(ViewSweep, EveryStateKeepsToTheViewport) { sweep(1); }

// One map row per case, so the rows run side by side.
class ViewSweepByRow : public ViewSweep, public testing::WithParamInterface<int> {};

TEST_P(ViewSweepByRow, EveryHeadingAtEveryPositionKeepsToTheViewport) { full_sweep(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ViewSweepByRow, testing::Range(1, 7));

int simd_rows = 0;
void count_simd_rows(int rows) { simd_rows += rows; }

// Every heading at positions where near faces seen at a slant are magnified over much of the
// viewport and farther ones minified, in both row orders and with every image in turn: the
// frame each SIMD column path draws (its tiles starting at every column modulo 64 in turn)
// equals the one the column loop alone draws. On a machine that has the path, it must have
// drawn some of it.
TEST_F(ViewSweep, EveryColumnPathGivesTheColumnLoopsPixels) {
  const Position near_walls[] = {{3840, 5376},
                                 {6 * 2048 + 256, 6 * 2048 + 1792},
                                 {3072, 3072},
                                 {3840, 2816},
                                 {6 * 2048 + 1024, 6 * 2048 + 1792}};
  const struct {
    int path;
    bool available;
  } paths[] = {{SSSE3_BLOCKS, column_blocks_available()},
               {AVX2_STRIPS, column_strips_available()},
               {AVX512_TILES, column_tiles_available()}};
  for (const auto& path : paths) {
    for (int orientation : {-1, 1}) {
      restart(orientation);
      build_wall_lists();
      simd_rows = 0;
      int n = 0;
      for (Position pos : near_walls)
        for (int heading = 0; heading < 256; ++heading, ++n) {
          Viewer.x = pos.x;
          Viewer.y = pos.y;
          Viewer.heading = static_cast<unsigned char>(heading);
          images_[n % images()]->install();
          set_widest_column_path(path.path);
          view_testing.tile_shift = (13 * heading) % 64;
          view_testing.simd_rows_hook = count_simd_rows;
          fill(drawing(), kSentinel);
          draw_3d_view();
          view_testing.simd_rows_hook = nullptr;
          frame_.assign(shown(), shown() + SCREEN_WIDTH * SCREEN_HEIGHT);
          set_widest_column_path(COLUMN_LOOP);
          fill(drawing(), kSentinel);
          draw_3d_view();
          ASSERT_TRUE(std::equal(frame_.begin(), frame_.end(), shown()))
              << "path " << path.path << " differs from the column loop at " << pos.x << ","
              << pos.y << " heading " << heading << " image " << n % images() << " orientation "
              << orientation;
        }
      if (path.available) {
        EXPECT_GT(simd_rows, 0) << "path " << path.path;
      }
    }
  }
}

// The image is changed in place between two frames: the second shows it as it is now.
TEST_F(ViewSweep, AnImageChangedInPlaceIsDrawnAsItIsNow) {
  build_wall_lists();
  GuardedImage& image = *images_[0];
  image.install();
  Viewer.x = 3840;
  Viewer.y = 5376;
  Viewer.heading = 240;
  draw_3d_view();
  for (int v = 0; v < image.height(); ++v)
    for (int u = 0; u < image.width(); ++u)
      image.set(u, v, static_cast<unsigned char>(255 - image.at(u, v)));
  fill(drawing(), kSentinel);
  draw_3d_view();
  frame_.assign(shown(), shown() + SCREEN_WIDTH * SCREEN_HEIGHT);
  fill(drawing(), kSentinel);
  draw_3d_view_in_order();
  EXPECT_TRUE(std::equal(frame_.begin(), frame_.end(), shown()));
}

TEST_F(ViewSweep, MirroredRowsKeepToTheViewportToo) {
  restart(1);
  sweep(7);
}

}  // namespace
