// The perspective view of the maze.
#pragma once

// Draws and presents one frame for the viewer's position and heading.
void draw_3d_view();

// Forgets what the last frame collected.
void reset_3d_view_state();
