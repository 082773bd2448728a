// The textured wall rasterizer: fills one projected face with the wall image, column by column.
// The 3D view hands it each face cut at the near plane and projected; it draws into the work
// screen between one acquire and one release, and nothing when the acquire yields none.
#pragma once

// A projected wall face: fourteen ints (corners bottom right, bottom left, top left, top
// right, then the view-space ends and the cut end). End 2 lies on the left of the screen for a
// face seen from its front; a cut end has depth NEAR_DEPTH.
struct WallQuad {
  int x_end1, bottom_end1;
  int x_end2, bottom_end2;
  int x_end2_top, top_end2;
  int x_end1_top, top_end1;
  int view_x1, depth1;
  int view_x2, depth2;
  int cut_x, cut_depth;
};

// Fills the face over whatever is there.
void draw_textured_wall(const WallQuad* quad, const unsigned char* pixels, int width, int height);

// Drawing a frame nearest face first. begin_frame_behind_cover: nothing is covered yet, and
// the image is looked at afresh (it may have changed since the last frame).
// draw_wall_behind_cover: draws the rows of the face that no face drawn since then covers, and
// covers them; -1, with nothing drawn, when that would leave a column's covered rows in two
// pieces (the faces of the 3D view never do). The cover itself is in app/cover.h.
void begin_frame_behind_cover();
int draw_wall_behind_cover(const WallQuad* quad, const unsigned char* pixels, int width,
                           int height);

// The column paths, narrowest first. The rasterizer and the fill take the widest the machine's
// instructions allow; every path gives the same pixels.
enum { COLUMN_LOOP = 1, SSSE3_BLOCKS = 2, AVX2_STRIPS = 3, AVX512_TILES = 4 };
// Takes no path wider than `widest` (so the paths can be compared), or with 0 the widest the
// machine has again, as at start.
void set_widest_column_path(int widest);
int widest_column_path();
