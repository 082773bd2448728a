// The perspective view of the maze.
#pragma once

// Draws and presents one frame for the viewer's position and heading.
void draw_3d_view();
