// The walk's main loop: one frame per pass, no clock; the pointer turns and moves the viewer,
// walls stop it, the left button shows the map, a key sets its scale, the right button ends.
#include "app/map_view.h"
#include "app/view3d.h"
#include "app/walk.h"
#include "app/world.h"
#include "zorv/zorv.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// The map cell of a position (position units, 2048 to a cell).
int cell_of(int p) { return (p >> POSITION_SHIFT) / CELL_SIZE; }

// Margin kept from a wall ahead, in position units (16 world units).
enum { WALL_MARGIN = 256 };

// The pointer steers from the screen's centre: every TURN_DIVISOR columns right of it turn the
// view 2 heading units a frame to the right, and its rows above or below set the step.
enum {
  SCREEN_CENTRE_X = SCREEN_WIDTH / 2,
  SCREEN_CENTRE_Y = SCREEN_HEIGHT / 2,
  TURN_DIVISOR = 64,
};

void steer_viewer() {
  int t = (input_state.mouse_state.x - SCREEN_CENTRE_X) / TURN_DIVISOR;
  Viewer.heading = static_cast<unsigned char>(Viewer.heading - 2 * t);

  int v = input_state.mouse_state.y - SCREEN_CENTRE_Y;
  int s = sine_table[Viewer.heading];
  int c = sine_table[Viewer.heading + 64];
  int dx = -2 * ((c * v) >> SINE_SHIFT);
  int dy = 2 * ((s * v) >> SINE_SHIFT);

  int column = cell_of(Viewer.x);
  while (dy != 0 && !cell_is_free(column, cell_of(Viewer.y + dy + WALL_MARGIN * sign(dy)))) {
    dy /= 2;
  }
  int row = cell_of(Viewer.y);
  while (dx != 0 && !cell_is_free(cell_of(Viewer.x + dx + WALL_MARGIN * sign(dx)), row)) {
    dx /= 2;
  }
  // No margin here: this stops a diagonal step through the corner where two walls meet.
  if (cell_is_free(cell_of(Viewer.x + dx), cell_of(Viewer.y + dy))) {
    Viewer.x += dx;
    Viewer.y += dy;
  }
}

}  // namespace

int run_maze() {
  show_title_screen();
  build_wall_lists();
  use_double_buffer();
  clear_work_screen();
  present_screen();
  clear_work_screen();

  for (;;) {
    steer_viewer();
    if (input_state.mouse_state.buttons & LEFT_BUTTON_HELD) {
      draw_map_view();
    } else {
      draw_3d_view();
    }
    if (poll_keys()) Viewer.map_shift = wait_key() & 7;
    if (take_mouse_event() == MOUSE_RIGHT_PRESS) return MOUSE_RIGHT_PRESS;
  }
}
