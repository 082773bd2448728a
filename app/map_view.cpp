// The map view: a top-down plan of the maze that turns with the viewer, who sits at the
// viewport centre facing up the screen. Lines are clipped to the viewport like the 3D view's;
// the whole screen is cleared first, so everything outside the viewport stays colour 0.
#include "app/map_view.h"

#include "app/clipper.h"
#include "app/projection.h"
#include "app/world.h"
#include "zorv/zorv.h"

void draw_map_view() {
  clear_work_screen();
  set_pen_color(255);
  int vx = Viewer.x >> POSITION_SHIFT;
  int vy = Viewer.y >> POSITION_SHIFT;

  // The viewer's caret, tip at the centre.
  draw_map_segment(0, 0, -3, 3);
  draw_map_segment(0, 0, 3, 3);

  // The scale shifts round toward minus infinity.
  int s = Viewer.map_shift;
  int S = sine_table[Viewer.heading];
  int C = sine_table[Viewer.heading + 64];
  for (int n = 0; n < sector_lists.count[0]; ++n) {
    int dx1 = (sector_lists.x1[n][0] - vx) >> s;
    int dy1 = (sector_lists.y1[n][0] - vy) >> s;
    int dx2 = (sector_lists.x2[n][0] - vx) >> s;
    int dy2 = (sector_lists.y2[n][0] - vy) >> s;
    int X1, Y1, X2, Y2;
    turn_to_viewer(dx1, dy1, S, C, &X1, &Y1);
    turn_to_viewer(dx2, dy2, S, C, &X2, &Y2);
    draw_map_segment(X1, Y1, X2, Y2);
  }
  present_screen();
}

void draw_map_segment(int x1, int y1, int x2, int y2) {
  int points[20] = {x1, y1, x2, y2, x1, y1};
  int count = 6;
  clip_to_viewport(&count, points, VIEW_CENTRE_X, VIEW_CENTRE_Y, VIEW_HALF_WIDTH, VIEW_HALF_HEIGHT);
  draw_polyline(count / 2, points, -1);
}
