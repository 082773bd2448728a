// The top-down map of the maze, turning with the viewer.
#pragma once

// Draws and presents one frame of the map over the whole work screen.
void draw_map_view();
// One segment in viewport-local pixels (origin at the viewport centre, y down), clipped to the
// viewport, in the current pen.
void draw_map_segment(int x1, int y1, int x2, int y2);
