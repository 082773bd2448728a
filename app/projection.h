// View space, the projection onto the screen and the viewport both views draw in. The 3D view
// projects with these numbers and the rasterizer undoes the projection column by column with
// the same ones, so they live here once.
//
// View space: X to the right of the viewer, Z negative in front; the depth of a point is -Z.
// A point is in front when its depth exceeds NEAR_DEPTH, and a face or marker crossing that
// depth is cut there, so a cut end has exactly that depth (which is how the rasterizer tells
// which end was cut). Every division truncates toward zero: the pictures depend on exactly
// these roundings.
#pragma once

#include "app/world.h"

// The viewport of both views: (32, 32) to (608, 368), both bounds included; its centre is the
// projection's centre.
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

// The near plane's depth, the focal length in pixels and the walls' half height (48 world units
// above and below the eye) times the focal length.
enum { NEAR_DEPTH = 8, FOCAL_LENGTH = 256, WALL_HALF_HEIGHT_SCALED = 48 * FOCAL_LENGTH };

// Turns a map offset (dx, dy) into the viewer's frame, given the heading's sine S and cosine
// C: X to the viewer's right, Y negative ahead. Each product is shifted back on its own,
// because the pictures depend on exactly these roundings.
inline void turn_to_viewer(int dx, int dy, int S, int C, int* X, int* Y) {
  *X = ((dx * S) >> SINE_SHIFT) + ((dy * C) >> SINE_SHIFT);
  *Y = ((dy * S) >> SINE_SHIFT) - ((dx * C) >> SINE_SHIFT);
}

// Where a view point in front lands, relative to the viewport centre: its column offset, and
// the row offset of the floor under it (the ceiling over it is as far above the centre row).
inline int column_offset(int x, int z) { return (-x * FOCAL_LENGTH) / z; }
inline int floor_offset(int z) { return (-WALL_HALF_HEIGHT_SCALED) / z; }
