// The perspective view: clear the viewport, draw the markers as floor and ceiling lines, then
// paint the faces of the current heading's list in list order, which runs from far to near,
// so no sorting or depth buffer is needed. The markers go first so that faces cover them.
//
// View space: X to the right of the viewer, Z negative in front; every division truncates
// toward zero, because the pictures depend on exactly these roundings.
#include "app/views.h"
#include "app/views_testing.h"
#include "app/world.h"
#include "image/wall_image.h"
#include "zorv/zorv.h"

void (*marker_lines_hook)(int x1, int z1, int x2, int z2) = nullptr;
void (*wall_quad_hook)(const WallQuad* quad) = nullptr;

namespace {

enum { NEAR_Z = -8, FOCAL = 256, EYE_HEIGHT_SCALED = 12288 };  // 48 world units x 256

struct ViewFrame {
  int vx, vy, S, C;
};

ViewFrame current_frame() {
  ViewFrame f;
  f.vx = Viewer.x >> 4;
  f.vy = Viewer.y >> 4;
  f.S = sine_table[Viewer.heading];
  f.C = sine_table[Viewer.heading + 64];
  return f;
}

void to_view(const ViewFrame& f, int px, int py, int* X, int* Z) {
  turn_to_viewer(px - f.vx, py - f.vy, f.S, f.C, X, Z);
}

// The x where the segment from end a (in front) to end b (not) crosses the near plane.
int near_cut_x(int xa, int za, int xb, int zb) {
  return xa - ((xb - xa) * (za + 8)) / (zb - za);
}

void draw_markers(const ViewFrame& f) {
  for (int n = 0; n < marker_list.count; ++n) {
    int X1, Z1, X2, Z2;
    to_view(f, marker_list.x1[n], marker_list.y1[n], &X1, &Z1);
    to_view(f, marker_list.x2[n], marker_list.y2[n], &X2, &Z2);
    bool front1 = Z1 < NEAR_Z, front2 = Z2 < NEAR_Z;
    if (front1 && front2) {
      draw_marker_lines(X1, Z1, X2, Z2);
    } else if (front1) {
      draw_marker_lines(X1, Z1, near_cut_x(X1, Z1, X2, Z2), NEAR_Z);
    } else if (front2) {
      draw_marker_lines(near_cut_x(X2, Z2, X1, Z1), NEAR_Z, X2, Z2);
    }
  }
}

void draw_faces(const ViewFrame& f) {
  int k = Viewer.heading >> 5;
  for (int n = 0; n < sector_lists.count[k]; ++n) {
    int X1, Z1, X2, Z2;
    to_view(f, sector_lists.x1[n][k], sector_lists.y1[n][k], &X1, &Z1);
    to_view(f, sector_lists.x2[n][k], sector_lists.y2[n][k], &X2, &Z2);
    bool front1 = Z1 < NEAR_Z, front2 = Z2 < NEAR_Z;
    if (!front1 && !front2) continue;
    int xa = X1, za = Z1, xb = X2, zb = Z2;
    if (!front2) {
      xb = near_cut_x(X1, Z1, X2, Z2);
      zb = NEAR_Z;
    } else if (!front1) {
      xa = near_cut_x(X2, Z2, X1, Z1);
      za = NEAR_Z;
    }
    // Seen from behind or edge-on: skipped before it is projected.
    if (xa * zb - xb * za >= 0) continue;
    if (!front2) {
      project_wall(xa, za, xb, zb, X2, Z2);
    } else if (!front1) {
      project_wall(xa, za, xb, zb, X1, Z1);
    } else {
      project_wall(X1, Z1, X2, Z2, X2, Z2);
    }
  }
}

}  // namespace

void draw_3d_view() {
  fill_box(32, 32, 577, 337, 0);
  set_pen_color(255);
  ViewFrame f = current_frame();
  draw_markers(f);
  draw_faces(f);
  present_screen();
}

void draw_marker_lines(int x1, int z1, int x2, int z2) {
  if (marker_lines_hook != nullptr) marker_lines_hook(x1, z1, x2, z2);
  // The floor points under both ends, relative to the viewport centre.
  int px1 = (-x1 * FOCAL) / z1, py1 = (-EYE_HEIGHT_SCALED) / z1;
  int px2 = (-x2 * FOCAL) / z2, py2 = (-EYE_HEIGHT_SCALED) / z2;
  int points[20] = {px1, py1, px2, py2, px1, py1};
  int count = 6;
  clip_to_viewport(&count, points, VIEW_CENTRE_X, VIEW_CENTRE_Y, VIEW_HALF_WIDTH,
                   VIEW_HALF_HEIGHT);
  draw_polyline(count / 2, points, 255);
  // The ceiling line is the floor line mirrored about row 200, which the viewport shares.
  for (int i = 1; i < count; i += 2) points[i] = 400 - points[i];
  draw_polyline(count / 2, points, 255);
}

void project_wall(int x1, int z1, int x2, int z2, int cx, int cz) {
  WallQuad q;
  q.x_end1 = 320 + (-x1 * FOCAL) / z1;
  q.bottom_end1 = 200 + (-EYE_HEIGHT_SCALED) / z1;
  q.x_end2 = 320 + (-x2 * FOCAL) / z2;
  q.bottom_end2 = 200 + (-EYE_HEIGHT_SCALED) / z2;
  q.x_end2_top = q.x_end2;
  q.top_end2 = 200 - ((-EYE_HEIGHT_SCALED) / z2);
  q.x_end1_top = q.x_end1;
  q.top_end1 = 200 - ((-EYE_HEIGHT_SCALED) / z1);
  q.view_x1 = x1;
  q.depth1 = -z1;
  q.view_x2 = x2;
  q.depth2 = -z2;
  q.cut_x = cx;
  q.cut_depth = -cz;
  if (wall_quad_hook != nullptr) wall_quad_hook(&q);
  draw_textured_wall(&q, WallImage.pixels, WallImage.width, WallImage.height);
}
