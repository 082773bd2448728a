// Test-only observation points of the 3D view: when set, each is called with what the view
// hands on (every marker drawn, every face projected), before it is drawn. Null by default;
// the system's own code never sets them.
#pragma once

#include "app/views.h"

extern void (*marker_lines_hook)(int x1, int z1, int x2, int z2);
extern void (*wall_quad_hook)(const WallQuad* quad);

// The 3D view's frame drawn the plain way, in painting order: viewport cleared, markers, then
// every face over what lies behind it. draw_3d_view must give the same pixels.
void draw_3d_view_in_order();

// The column loop alone, without the blocks of 16 rows that x86-64 machines with SSSE3 draw by
// byte shuffles; both must give the same pixels. shuffled_rows_hook, when set, is told how
// many such blocks each group of 16 columns drew.
extern bool scalar_columns_only;
extern void (*shuffled_rows_hook)(int rows);
