#include "tests/support/reset_list.h"

#include "app/views_testing.h"
#include "image/wall_image.h"
#include "zorv/backend.h"
#include "zorv/testing.h"

#ifdef _WIN32
void reset_for_test() {
#else
void reset_for_test(const stand_in::DesktopSettings& settings, const std::string& script,
                    const std::string& capture_dir) {
#endif
  // A program that returned by itself left its sound device open: release it while the
  // platform that made it is still there.
  close_sound_device();

  // backend/: the one backend the test links.
  reset_backend_state();

  // zorv/, module by module.
  reset_pen_state();
  reset_text_state();
  reset_palette_state();
  reset_input_state();
  reset_cursor_state();
  reset_sound_state();
  reset_frame_state();

  // image/. (A block WallImage still points to is not freed: its owner frees it.)
  reset_wall_image();

  // app/: the rasterizer's kept image copy and cover, the 3D view's last frame. (The views'
  // test switches are the tests' own: a test may set them before the run that starts with
  // this list, and its fixture clears them afterwards.)
  reset_rasterizer_state();
  reset_3d_view_state();

  // platform/: last, since it starts the fresh host the next case runs on.
#ifndef _WIN32
  stand_in_testing::reset(settings, script, capture_dir);
#endif
}
