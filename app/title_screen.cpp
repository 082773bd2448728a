// The title screen: who made the walk and what the two mouse buttons do, then a wait for the
// mouse that differs between the deliverables.
#include "app/walk.h"
#include "zorv/zorv.h"

namespace {

// The author credit line (at most 18 characters).
const char credit_line[] = "the korvath team";

struct TitleText {
  int x, y;
  const char* text;
};

const TitleText title_texts[] = {
    {128, 30, "korvath"}, {152, 40, "by"}, {88, 50, credit_line}, {84, 80, "(created with zorv!)"},
    {133, 111, "map"},  // inside the left button
    {163, 111, "end"},  // inside the right button
};

}  // namespace

void show_title_screen() {
  clear_work_screen();
  set_pen_color(255);

  for (int i = 0; i < 4; ++i) draw_string(title_texts[i].x, title_texts[i].y, title_texts[i].text);

  // A mouse: two buttons and the body, in the current pen.
  draw_box(130, 100, 30, 30, -1);
  draw_box(160, 100, 30, 30, -1);
  draw_box(130, 130, 60, 60, -1);

  for (int i = 4; i < 6; ++i) draw_string(title_texts[i].x, title_texts[i].y, title_texts[i].text);

  present_screen();
  flush_input();

  // The full-screen title takes a left click; the windowed one returns on any button event
  // and leaves it queued for the walk's first frame.
  if (fullscreen_build()) {
    wait_left_click();
  } else {
    wait_mouse_event();
  }
}
