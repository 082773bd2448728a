// The two views of the maze and the pieces they share: the viewport clipper and the textured
// wall rasterizer. Both views draw the whole frame into the drawing buffer and present it.
#pragma once

// The viewport of both views: (32, 32) to (608, 368), both bounds included, centre (320, 200).
enum {
  VIEW_CENTRE_X = 320,
  VIEW_CENTRE_Y = 200,
  VIEW_HALF_WIDTH = 288,
  VIEW_HALF_HEIGHT = 168,
  VIEW_LEFT = VIEW_CENTRE_X - VIEW_HALF_WIDTH,
  VIEW_RIGHT = VIEW_CENTRE_X + VIEW_HALF_WIDTH,
  VIEW_TOP = VIEW_CENTRE_Y - VIEW_HALF_HEIGHT,
  VIEW_BOTTOM = VIEW_CENTRE_Y + VIEW_HALF_HEIGHT,
  VIEW_WIDTH = VIEW_RIGHT - VIEW_LEFT + 1,
  VIEW_HEIGHT = VIEW_BOTTOM - VIEW_TOP + 1,
};

// Clips a closed polygon (count ints, two per vertex, last vertex repeating the first) against
// -c <= x <= c, -d <= y <= d in place and moves it by (a, b). count 0: nothing left.
void clip_to_viewport(int* count, int* vertices, int a, int b, int c, int d);

// A projected wall face: fourteen ints (corners bottom right, bottom left, top left, top
// right, then the view-space ends and the cut end).
struct WallQuad {
  int x_end1, bottom_end1;
  int x_end2, bottom_end2;
  int x_end2_top, top_end2;
  int x_end1_top, top_end1;
  int view_x1, depth1;
  int view_x2, depth2;
  int cut_x, cut_depth;
};
void draw_textured_wall(const WallQuad* quad, const unsigned char* pixels, int width,
                        int height);

// Drawing a frame nearest face first. clear_cover: no viewport row is covered.
// draw_wall_behind_cover: draws the rows of the face that no face drawn since clear_cover
// covers, and covers them; -1, with nothing drawn, when that would leave a column's covered
// rows in two pieces (the faces of the 3D view never do). fill_uncovered: every viewport
// pixel left uncovered becomes `value`.
void clear_cover();
int draw_wall_behind_cover(const WallQuad* quad, const unsigned char* pixels, int width,
                           int height);
bool is_covered(int x, int y);
// True when every pixel from (left, top) to (right, bottom) is covered.
bool box_is_covered(int left, int top, int right, int bottom);
void fill_uncovered(unsigned char value);

// Turns a map offset (dx, dy) into the viewer's frame, given the heading's sine S and cosine
// C: X to the viewer's right, Y negative ahead. Each product is shifted back on its own,
// because the pictures depend on exactly these roundings.
inline void turn_to_viewer(int dx, int dy, int S, int C, int* X, int* Y) {
  *X = ((dx * S) >> 14) + ((dy * C) >> 14);
  *Y = ((dy * S) >> 14) - ((dx * C) >> 14);
}

void draw_3d_view();
void draw_marker_lines(int x1, int z1, int x2, int z2);
void project_wall(int x1, int z1, int x2, int z2, int cx, int cz);

void draw_map_view();
void draw_map_segment(int x1, int y1, int x2, int y2);
