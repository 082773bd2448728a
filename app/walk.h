// The walk: the title screen and the main loop.
#pragma once

int run_maze();
void show_title_screen();
