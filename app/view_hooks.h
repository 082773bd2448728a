// Where the views tell the tests what they draw (app/views_testing.h). Only the app's build for
// the tests (KORVATH_TESTING, cmake/TestBuild.cmake) calls the hooks; the programs are built
// with the empty forms below, so their drawing code reads nothing of the tests.
#pragma once

#include "app/rasterizer.h"

#ifdef KORVATH_TESTING
#include "app/views_testing.h"

inline void view_hook_marker_lines(int x1, int z1, int x2, int z2) {
  if (view_testing.marker_lines_hook != nullptr) view_testing.marker_lines_hook(x1, z1, x2, z2);
}
inline void view_hook_wall_quad(const WallQuad* quad) {
  if (view_testing.wall_quad_hook != nullptr) view_testing.wall_quad_hook(quad);
}
inline void view_hook_simd_rows(int rows) {
  if (view_testing.simd_rows_hook != nullptr) view_testing.simd_rows_hook(rows);
}
inline int view_hook_tile_shift() { return view_testing.tile_shift; }
#else
inline void view_hook_marker_lines(int, int, int, int) {}
inline void view_hook_wall_quad(const WallQuad*) {}
inline void view_hook_simd_rows(int) {}
constexpr int view_hook_tile_shift() { return 0; }
#endif
