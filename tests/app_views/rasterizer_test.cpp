// The textured wall rasterizer on the memory backend, with images built here: one image
// whose texels name their column and one whose texels name their row, so that every drawn
// pixel tells which texel it came from.
#include <cstring>
#include <vector>

#include "view_fixture.h"

namespace {

constexpr unsigned char kSentinel = 0xA5;

unsigned char column_texel(int u, int) { return static_cast<unsigned char>(u); }
unsigned char row_texel(int, int v) { return static_cast<unsigned char>(v); }

class RasterizerTest : public ViewTest {
 protected:
  void draw(const WallQuad& q, const GuardedImage& image) {
    fill(drawing(), kSentinel);
    draw_textured_wall(&q, image.pixels(), image.width(), image.height());
  }
  // The drawn rows of column x (first, last), or (-1, -1) when none.
  std::pair<int, int> rows_of(int x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      if (at(drawing(), x, y) != kSentinel) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    return {top, bottom};
  }
  std::pair<int, int> drawn_columns() {
    int left = -1, right = -1;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (rows_of(x).first >= 0) {
        if (left < 0) left = x;
        right = x;
      }
    }
    return {left, right};
  }
  int drawn_outside_viewport() {
    int n = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (!in_viewport(x, y) && at(drawing(), x, y) != kSentinel) ++n;
    return n;
  }
};

TEST_F(RasterizerTest, ProjectWallFillsTheQuadFromTheViewSpaceFace) {
  WallQuad q = projected(128, -256, -128, -256, -128, -256);
  std::vector<int> got(reinterpret_cast<int*>(&q), reinterpret_cast<int*>(&q) + 14);
  EXPECT_EQ(got, (std::vector<int>{448, 248, 192, 248, 192, 152, 448, 152, 128, 256, -128, 256,
                                   -128, 256}));
}

TEST_F(RasterizerTest, AFaceParallelToTheScreenStepsItsColumnsLinearly) {
  WallQuad q = projected(128, -256, -128, -256, -128, -256);
  GuardedImage columns(64, 64, true, column_texel), rows(64, 64, false, row_texel);
  const int du = 16320, F = 43240;  // 64 x 65536 / 257 and 64 x 65536 / 97

  draw(q, columns);
  EXPECT_EQ(drawn_columns(), std::make_pair(192, 447));
  for (int x = 192; x <= 447; ++x) {
    ASSERT_EQ(rows_of(x), std::make_pair(153, 248)) << x;
    ASSERT_EQ(at(drawing(), x, 200), ((x - 192) * du) >> 16) << x;
  }
  draw(q, rows);
  for (int y = 153; y <= 248; ++y) ASSERT_EQ(at(drawing(), 300, y), ((y - 153) * F) >> 16) << y;

  // The four texels the corners and the centre show.
  struct Probe {
    int x, y, u, v;
  };
  for (Probe p : {Probe{192, 153, 0, 0}, Probe{447, 153, 63, 0}, Probe{447, 248, 63, 62},
                  Probe{320, 200, 31, 31}}) {
    draw(q, columns);
    EXPECT_EQ(at(drawing(), p.x, p.y), p.u) << p.x << "," << p.y;
    draw(q, rows);
    EXPECT_EQ(at(drawing(), p.x, p.y), p.v) << p.x << "," << p.y;
  }
}

TEST_F(RasterizerTest, AFaceInPerspectiveFollowsTheDepth) {
  WallQuad q = projected(200, -300, -100, -200, -100, -200);
  EXPECT_EQ(q.x_end1, 490);
  EXPECT_EQ(q.x_end2, 192);
  GuardedImage columns(64, 64, true, column_texel);
  draw(q, columns);
  EXPECT_EQ(drawn_columns(), std::make_pair(192, 489));
  EXPECT_EQ(at(drawing(), 340, 200), 25);  // not 32: the far half is compressed
  EXPECT_EQ(rows_of(340), std::make_pair(150, 250));
  EXPECT_EQ(at(drawing(), 192, 200), 0);
  EXPECT_EQ(at(drawing(), 489, 200), 63);
  // Texture columns never run backwards.
  for (int x = 193; x <= 489; ++x) ASSERT_GE(at(drawing(), x, 200), at(drawing(), x - 1, 200));
}

TEST_F(RasterizerTest, AFacePastTheRightEdgeStopsAtColumn608) {
  // Depth 256: screen column 320 + x.
  WallQuad q = projected(380, -256, 80, -256, 80, -256);
  ASSERT_EQ(q.x_end1, 700);
  GuardedImage columns(64, 64, true, column_texel);
  draw(q, columns);
  EXPECT_EQ(drawn_columns(), std::make_pair(400, 608));
  EXPECT_EQ(drawn_outside_viewport(), 0);
}

TEST_F(RasterizerTest, AFacePastTheLeftEdgeStartsAt32WithItsEdgesAdvanced) {
  // Parallel: U is advanced by 82 steps as well.
  WallQuad flat = projected(0, -256, -370, -256, -370, -256);
  ASSERT_EQ(flat.x_end2, -50);
  GuardedImage columns(64, 64, true, column_texel);
  draw(flat, columns);
  EXPECT_EQ(drawn_columns(), std::make_pair(32, 319));
  const int du = 64 * 65536 / (320 + 50 + 1);
  for (int x = 32; x <= 319; ++x) ASSERT_EQ(at(drawing(), x, 200), ((x + 50) * du) >> 16) << x;

  // Sloped edges: column 32 has the rows the edges reach 82 columns from the left end.
  WallQuad sloped = projected(0, -200, -200, -128, -200, -128);
  ASSERT_EQ(sloped.x_end2, -80);
  draw(sloped, columns);
  int span = sloped.x_end1 - sloped.x_end2;
  for (int x : {32, 33, 100, 319}) {
    int steps = x - sloped.x_end2;
    int dB = (sloped.bottom_end1 - sloped.bottom_end2) * 32768 / span;
    int dT = (sloped.top_end1 - sloped.top_end2) * 32768 / span;
    int bottom = ((sloped.bottom_end2 + 1) * 32768 + dB * steps) >> 15;
    int top = ((sloped.top_end2 + 1) * 32768 + dT * steps) >> 15;
    EXPECT_EQ(rows_of(x), std::make_pair(std::max(top, 32), std::min(bottom, 369) - 1)) << x;
  }
  EXPECT_EQ(drawn_outside_viewport(), 0);
}

TEST_F(RasterizerTest, AFaceTallerThanTheViewportIsCutToIt) {
  WallQuad q = projected(8, -16, -8, -16, -8, -16);  // 768 rows above and below row 200
  GuardedImage rows(64, 64, true, row_texel);
  draw(q, rows);
  EXPECT_EQ(rows_of(320), std::make_pair(32, 368));
  EXPECT_EQ(drawn_outside_viewport(), 0);
  // ytop -567, F = 64 x 65536 / 1537: the texture row at row 32 is advanced by 599 rows.
  const int F = 64 * 65536 / 1537;
  for (int y = 32; y <= 368; ++y) ASSERT_EQ(at(drawing(), 320, y), ((y + 567) * F) >> 16) << y;
}

TEST_F(RasterizerTest, AFaceOfNoWidthAcquiresNothing) {
  GuardedImage columns(64, 64, true, column_texel);
  WallQuad q = projected(128, -256, -128, -256, -128, -256);
  q.x_end1 = q.x_end1_top = q.x_end2;
  int acquired = memory_acquire_count();
  draw(q, columns);
  EXPECT_EQ(memory_acquire_count(), acquired);
  EXPECT_EQ(drawn_columns().first, -1);
}

TEST_F(RasterizerTest, AFaceSeenFromBehindAcquiresAndReleasesButDrawsNothing) {
  GuardedImage columns(64, 64, true, column_texel);
  for (WallQuad q : {projected(-128, -256, 128, -256, 128, -256),  // parallel
                     projected(-100, -200, 200, -300, 200, -300),  // in perspective
                     projected(-1, -256, 0, -256, 0, -256)}) {     // one column apart
    int acquired = memory_acquire_count(), released = memory_release_count();
    draw(q, columns);
    EXPECT_EQ(memory_acquire_count(), acquired + 1);
    EXPECT_EQ(memory_release_count(), released + 1);
    EXPECT_EQ(drawn_columns().first, -1);
  }
}

TEST_F(RasterizerTest, AnUnavailableScreenGetsNoPixels) {
  GuardedImage columns(64, 64, true, column_texel);
  WallQuad q = projected(128, -256, -128, -256, -128, -256);
  memory_backend_set_unavailable(true);
  int released = memory_release_count();
  draw(q, columns);
  memory_backend_set_unavailable(false);
  EXPECT_EQ(drawn_columns().first, -1);
  EXPECT_EQ(memory_release_count(), released);
}

TEST_F(RasterizerTest, AZeroDivisorEndsTheFaceThereAndReleases) {
  // K = 5 x 65536 / 16 = 20480 = (400 - 320) x 256: the ray of column 400 runs along the face.
  WallQuad q{500, 250, 300, 250, 300, 150, 500, 150, 5, 116, 0, 100, 0, 100};
  GuardedImage columns(64, 64, true, column_texel);
  int released = memory_release_count();
  draw(q, columns);
  EXPECT_EQ(drawn_columns(), std::make_pair(300, 399));
  EXPECT_EQ(memory_release_count(), released + 1);
}

TEST_F(RasterizerTest, MirroredRowsLandInMirroredMemoryRows) {
  WallQuad q = projected(200, -300, -100, -200, -100, -200);
  GuardedImage rows(64, 64, true, row_texel);
  draw(q, rows);
  std::vector<unsigned char> top_down(drawing(), drawing() + SCREEN_WIDTH * SCREEN_HEIGHT);

  restart(1);
  draw(q, rows);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    ASSERT_EQ(0, std::memcmp(drawing() + (399 - y) * SCREEN_WIDTH, &top_down[y * SCREEN_WIDTH],
                             SCREEN_WIDTH))
        << "row " << y;
  }
}

// Faces whose column mapping lands outside the kept span: clamped, never read outside.
TEST_F(RasterizerTest, TextureColumnsStayInTheImage) {
  GuardedImage tail(4096, 8, true, column_texel), head(4096, 8, false, column_texel);
  GuardedImage tiny(1, 1, true, [](int, int) { return 7; });
  const WallQuad table[] = {
      // Almost parallel to the screen, depths one apart.
      projected(300, -301, -300, -300, -300, -300),
      projected(300, -300, -300, -301, -300, -301),
      // Cut ends whose kept share is off by rounding.
      projected(100, -50, -3, -8, -30, 3),
      projected(3, -8, -100, -50, 30, 3),
      projected(1000, -1400, -40, -8, -41, 0),
  };
  for (const WallQuad& q : table) {
    draw(q, tail);
    draw(q, head);
    EXPECT_EQ(drawn_outside_viewport(), 0);
    draw(q, tiny);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x) {
        unsigned char p = at(drawing(), x, y);
        ASSERT_TRUE(p == kSentinel || p == 7);
      }
  }
}

// A face parallel to the screen over columns 200 to 399 with rows top + 1 to bottom (the
// quad's top and bottom rows), as the view would project it at depth 256.
WallQuad band(int top, int bottom) {
  return {400, bottom, 200, bottom, 200, top, 400, top, 100, 256, -100, 256, -100, 256};
}

// Drawn nearest first behind the cover, then the rest cleared: the frame painted in order.
TEST_F(RasterizerTest, FacesBehindTheCoverGiveThePaintedFrame) {
  GuardedImage image(64, 64, true, [](int u, int v) { return 1 + (u + 3 * v) % 250; });
  // Painting order, far to near: touching and overlapping bands, and one the others hide.
  const WallQuad faces[] = {band(180, 260), band(120, 200), band(150, 240), band(60, 130),
                            band(110, 170)};
  fill(drawing(), kSentinel);
  fill_box(kViewLeft, kViewTop, VIEW_WIDTH, VIEW_HEIGHT, 0);
  for (const WallQuad& q : faces) draw_textured_wall(&q, image.pixels(), 64, 64);
  std::vector<unsigned char> painted(drawing(), drawing() + SCREEN_WIDTH * SCREEN_HEIGHT);

  fill(drawing(), kSentinel);
  begin_frame_behind_cover();
  for (int n = 4; n >= 0; --n)
    ASSERT_EQ(draw_wall_behind_cover(&faces[n], image.pixels(), 64, 64), 0);
  EXPECT_TRUE(is_covered(300, 61));
  EXPECT_TRUE(is_covered(300, 260));
  EXPECT_FALSE(is_covered(300, 261));
  EXPECT_FALSE(is_covered(450, 200));
  fill_uncovered(0);
  EXPECT_EQ(0, std::memcmp(drawing(), painted.data(), painted.size()));
}

// A face whose rows would leave a gap below the covered ones is refused before it draws.
TEST_F(RasterizerTest, AFaceThatWouldSplitTheCoverIsRefusedWhole) {
  GuardedImage image(64, 64, true, column_texel);
  fill(drawing(), kSentinel);
  begin_frame_behind_cover();
  const WallQuad upper = band(60, 130), lower = band(200, 300);
  ASSERT_EQ(draw_wall_behind_cover(&upper, image.pixels(), 64, 64), 0);
  EXPECT_EQ(draw_wall_behind_cover(&lower, image.pixels(), 64, 64), -1);
  EXPECT_EQ(rows_of(300), std::make_pair(61, 130));
}

}  // namespace
