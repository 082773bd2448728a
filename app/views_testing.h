// What only the tests use of the views: hooks and settings, all off by default, and entry
// points the system itself never calls. All of it is in the app's build for the tests alone
// (KORVATH_TESTING, views_testing.cpp); the views reach the hooks through app/view_hooks.h.
#pragma once

#include "app/rasterizer.h"

struct ViewTesting {
  // When set, each is called with what the 3D view hands on (every marker drawn, every face
  // projected), before it is drawn.
  void (*marker_lines_hook)(int x1, int z1, int x2, int z2);
  void (*wall_quad_hook)(const WallQuad* quad);
  // When set, told how many rows each group of 16 columns drawn by a SIMD path spans.
  void (*simd_rows_hook)(int rows);
  // Added to the first column of the tiles of 64 columns (0 .. 63), which otherwise start
  // where the screen's bytes begin a cache line; the pixels must not depend on it.
  int tile_shift;
};
extern ViewTesting view_testing;

// Every hook unset, every setting off, and the rasterizer free to take its widest path again
// (set_widest_column_path(0)).
void reset_view_testing();

// The 3D view's frame drawn the plain way, in painting order: viewport cleared, markers, then
// every face over what lies behind it. draw_3d_view must give the same pixels.
void draw_3d_view_in_order();

// One view-space segment, both ends in front, as a floor line and its mirror on the ceiling.
void draw_marker_lines(int x1, int z1, int x2, int z2);
// One view-space face, both ends in front, projected and filled; (cx, cz) is where the cut end
// lay before the near cut, or (x2, z2) when nothing was cut.
void project_wall(int x1, int z1, int x2, int z2, int cx, int cz);

// What the views keep between frames, forgotten: the rasterizer's image copy and cover, and
// the 3D view's last frame.
void reset_rasterizer_state();
void reset_3d_view_state();
