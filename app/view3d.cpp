// The perspective view: clear the viewport, draw the markers as floor and ceiling lines, then
// paint the faces of the current heading's list in list order, which runs from far to near,
// so no sorting or depth buffer is needed. The markers go first so that faces cover them.
//
// That is the picture; it is made the other way round, so that a frame costs what the screen
// costs and not what the maze behind the walls does: the faces nearest first, each only where
// nothing nearer covers it, then the clear and the markers only where no face covers them.
//
// View space and the projection are in app/projection.h.
#include "app/view3d.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "app/clipper.h"
#include "app/cover.h"
#include "app/projection.h"
#include "app/rasterizer.h"
#include "app/view_hooks.h"
#include "app/world.h"
#include "image/wall_image.h"
#include "zorv/line_walk.h"
#include "zorv/zorv.h"

namespace {

enum { NEAR_Z = -NEAR_DEPTH };

struct ViewFrame {
  int vx, vy, S, C;
};

ViewFrame current_frame() {
  ViewFrame f;
  f.vx = Viewer.x >> POSITION_SHIFT;
  f.vy = Viewer.y >> POSITION_SHIFT;
  f.S = sine_table[Viewer.heading];
  f.C = sine_table[Viewer.heading + 64];
  return f;
}

void to_view(const ViewFrame& f, int px, int py, int* X, int* Z) {
  turn_to_viewer(px - f.vx, py - f.vy, f.S, f.C, X, Z);
}

// The x where the segment from end a (in front) to end b (not) crosses the near plane.
int near_cut_x(int xa, int za, int xb, int zb) {
  return xa - ((xb - xa) * (za - NEAR_Z)) / (zb - za);
}

// One frame's markers (view-space segments, both ends in front) and faces (projected), in
// list order.
struct FrameParts {
  int marker_count;
  int markers[MAX_SEGMENTS][4];
  int face_count;
  WallQuad faces[MAX_SEGMENTS];
};
FrameParts parts;

void collect_markers(const ViewFrame& f) {
  parts.marker_count = 0;
  for (int n = 0; n < marker_list.count; ++n) {
    int X1, Z1, X2, Z2;
    to_view(f, marker_list.x1[n], marker_list.y1[n], &X1, &Z1);
    to_view(f, marker_list.x2[n], marker_list.y2[n], &X2, &Z2);
    bool front1 = Z1 < NEAR_Z, front2 = Z2 < NEAR_Z;
    if (!front1 && !front2) continue;
    if (!front2) {
      X2 = near_cut_x(X1, Z1, X2, Z2);
      Z2 = NEAR_Z;
    } else if (!front1) {
      X1 = near_cut_x(X2, Z2, X1, Z1);
      Z1 = NEAR_Z;
    }
    view_hook_marker_lines(X1, Z1, X2, Z2);
    int* m = parts.markers[parts.marker_count++];
    m[0] = X1, m[1] = Z1, m[2] = X2, m[3] = Z2;
  }
}

WallQuad wall_quad(int x1, int z1, int x2, int z2, int cx, int cz) {
  WallQuad q;
  q.x_end1 = VIEW_CENTRE_X + column_offset(x1, z1);
  q.bottom_end1 = VIEW_CENTRE_Y + floor_offset(z1);
  q.x_end2 = VIEW_CENTRE_X + column_offset(x2, z2);
  q.bottom_end2 = VIEW_CENTRE_Y + floor_offset(z2);
  q.x_end2_top = q.x_end2;
  q.top_end2 = VIEW_CENTRE_Y - floor_offset(z2);
  q.x_end1_top = q.x_end1;
  q.top_end1 = VIEW_CENTRE_Y - floor_offset(z1);
  q.view_x1 = x1;
  q.depth1 = -z1;
  q.view_x2 = x2;
  q.depth2 = -z2;
  q.cut_x = cx;
  q.cut_depth = -cz;
  view_hook_wall_quad(&q);
  return q;
}

void collect_faces(const ViewFrame& f) {
  parts.face_count = 0;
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
    WallQuad& q = parts.faces[parts.face_count++];
    if (!front2) {
      q = wall_quad(xa, za, xb, zb, X2, Z2);
    } else if (!front1) {
      q = wall_quad(xa, za, xb, zb, X1, Z1);
    } else {
      q = wall_quad(X1, Z1, X2, Z2, X2, Z2);
    }
  }
}

// The floor points under both ends of a marker, relative to the viewport centre, as the
// closed polygon p1, p2, p1.
void marker_floor(const int* m, int* points) {
  int px1 = column_offset(m[0], m[1]), py1 = floor_offset(m[1]);
  int px2 = column_offset(m[2], m[3]), py2 = floor_offset(m[3]);
  const int segment[6] = {px1, py1, px2, py2, px1, py1};
  for (int i = 0; i < 6; ++i) points[i] = segment[i];
}

// Clips the floor polygon to the viewport, as draw_polyline takes it.
int clip_marker(int* points) {
  int count = 6;
  clip_to_viewport(&count, points, VIEW_CENTRE_X, VIEW_CENTRE_Y, VIEW_HALF_WIDTH, VIEW_HALF_HEIGHT);
  return count;
}

// The floor line of a marker clipped to the viewport, as draw_polyline takes it.
int marker_polyline(const int* m, int* points) {
  marker_floor(m, points);
  return clip_marker(points);
}

// True when faces cover all that a marker's floor line and its mirror could draw: the box of
// the floor points and their mirror images, cut to the viewport (where the clipper keeps
// both lines), or nothing when that box is empty.
bool marker_hidden(const int* floor) {
  const int left = std::max(VIEW_CENTRE_X + std::min(floor[0], floor[2]), int{VIEW_LEFT});
  const int right = std::min(VIEW_CENTRE_X + std::max(floor[0], floor[2]), int{VIEW_RIGHT});
  const int reach = std::max(std::abs(floor[1]), std::abs(floor[3]));
  const int top = std::max(VIEW_CENTRE_Y - reach, int{VIEW_TOP});
  const int bottom = std::min(VIEW_CENTRE_Y + reach, int{VIEW_BOTTOM});
  return left > right || box_is_covered(left, top, right, bottom);
}

// The ceiling line is the floor line mirrored about row 200, which the viewport shares.
void mirror_rows(int count, int* points) {
  for (int i = 1; i < count; i += 2) points[i] = 2 * VIEW_CENTRE_Y - points[i];
}

// A marker's floor and ceiling lines, over whatever is there.
void paint_marker(const int* m) {
  int points[20];
  int count = marker_polyline(m, points);
  draw_polyline(count / 2, points, 255);
  mirror_rows(count, points);
  draw_polyline(count / 2, points, 255);
}

// The frame in painting order: everything drawn over what lies behind it.
void paint_in_order() {
  fill_box(VIEW_LEFT, VIEW_TOP, VIEW_WIDTH, VIEW_HEIGHT, 0);
  set_pen_color(255);
  for (int n = 0; n < parts.marker_count; ++n) paint_marker(parts.markers[n]);
  for (int n = 0; n < parts.face_count; ++n) {
    draw_textured_wall(&parts.faces[n], WallImage.pixels, WallImage.width, WallImage.height);
  }
}

// A marker's lines where no face covers them. The clipper keeps them in the viewport.
void draw_uncovered_polyline(unsigned char* screen, int count, const int* points) {
  const bool top_down = work_screen.screen_orientation == -1;
  const ptrdiff_t pitch = top_down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  unsigned char* row0 = screen + (top_down ? 0 : (SCREEN_HEIGHT - 1) * SCREEN_WIDTH);
  // The line lies within the box of its ends, which the clipper keeps in the viewport.
  auto plot = [&](int x, int y) {
    const int c = x - VIEW_LEFT;
    if (y >= cover.top[c] && y < cover.bottom[c]) return;
    row0[y * pitch + x] = 255;
  };
  auto inside = [](int x, int y) {
    return x >= VIEW_LEFT && x <= VIEW_RIGHT && y >= VIEW_TOP && y <= VIEW_BOTTOM;
  };
  for (int i = 0; i + 1 < count / 2; ++i) {
    const int x1 = points[2 * i], y1 = points[2 * i + 1];
    const int x2 = points[2 * i + 2], y2 = points[2 * i + 3];
    if (!inside(x1, y1) || !inside(x2, y2)) continue;
    // A line behind a near face: no pixel of it to look at one by one.
    if (box_is_covered(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1,
                       y1 < y2 ? y2 : y1)) {
      continue;
    }
    walk_line(x1, y1, x2, y2, plot);
  }
}

// The same frame nearest face first; false, with the frame unfinished, when the faces would
// not let the covered rows of a column stay one interval.
bool draw_once() {
  begin_frame_behind_cover();
  for (int n = parts.face_count - 1; n >= 0; --n) {
    if (draw_wall_behind_cover(&parts.faces[n], WallImage.pixels, WallImage.width,
                               WallImage.height) != 0) {
      return false;
    }
  }
  fill_uncovered(0);
  set_pen_color(255);
  unsigned char* screen = acquire_work_screen();
  if (screen == nullptr) return true;
  for (int n = 0; n < parts.marker_count; ++n) {
    int points[20];
    marker_floor(parts.markers[n], points);
    if (marker_hidden(points)) continue;
    int count = clip_marker(points);
    draw_uncovered_polyline(screen, count, points);
    mirror_rows(count, points);
    draw_uncovered_polyline(screen, count, points);
  }
  release_work_screen();
  return true;
}

void collect_frame() {
  ViewFrame f = current_frame();
  collect_markers(f);
  collect_faces(f);
}

}  // namespace

void draw_3d_view() {
  collect_frame();
  if (!draw_once()) paint_in_order();
  present_screen();
}

#ifdef KORVATH_TESTING
void draw_3d_view_in_order() {
  collect_frame();
  paint_in_order();
  present_screen();
}

void draw_marker_lines(int x1, int z1, int x2, int z2) {
  view_hook_marker_lines(x1, z1, x2, z2);
  const int m[4] = {x1, z1, x2, z2};
  paint_marker(m);
}

void project_wall(int x1, int z1, int x2, int z2, int cx, int cz) {
  WallQuad q = wall_quad(x1, z1, x2, z2, cx, cz);
  draw_textured_wall(&q, WallImage.pixels, WallImage.width, WallImage.height);
}

void reset_3d_view_state() { parts = {}; }
#endif
