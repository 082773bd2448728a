// Runs the whole program (WinMain, the real app_main, run_maze) on the memory backend and the
// headless host, in a temporary folder of its own, and lets a test watch and steer it at every
// present. The wall images are written by the tests into that folder.
//
// Presents of a run that loads an image: present_screen number 1 is screen_init's, 2 the title
// screen's, 3 the one that blackens both buffers before the walk, and 3 + n the picture of the
// walk's frame n. Loading messages are shown with present_and_keep and are not counted.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/world.h"
#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "platform/testing.h"
#include "tests/support/reset_list.h"
#include "zorv/zorv.h"

enum { TITLE_PRESENT = 2, LAST_PRESENT_BEFORE_WALK = 3 };

struct Present {
  MemoryCall call;      // MEMORY_PRESENT_SCREEN or MEMORY_PRESENT_AND_KEEP
  int screen_presents;  // present_screen calls so far, this one included
  int walk_frame;       // the walk's frame whose picture this is (1, 2, ...), or 0
};
using PresentWatcher = std::function<void(const Present&)>;

// The 640 x 400 work screen as it is in the drawing buffer now (row 0 first).
std::vector<unsigned char> work_screen_copy();

// Raw wall-image bytes: big-endian width and height, 768 palette bytes, the pixels.
std::vector<unsigned char> raw_image(int width, int height,
                                     const std::vector<unsigned char>& palette,
                                     const std::vector<unsigned char>& pixels);
// A palette whose entry i is (i, 255 - i, (7 * i) & 255): every entry distinct, 0 and 255 not
// black and white.
std::vector<unsigned char> test_palette();
// A width x height raw image of test_palette with a pattern of pixels.
std::vector<unsigned char> pattern_raw_image(int width, int height);
bool write_bytes(const std::string& name, const std::vector<unsigned char>& bytes);

// Scripts that start the walk from the windowed title screen: the pointer goes to (x, y), then
// a left release (any button event starts the windowed walk; a release changes no button).
std::string start_script(int x, int y);

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh stand-in with this script, a fresh library and backend; then WinMain with this
  // command line. The watcher sees every present; a walk that runs past frame_limit frames is
  // closed (and the test fails). Returns WinMain's result.
  int run(const std::string& command_line, const std::string& script,
          const PresentWatcher& watcher = nullptr, int frame_limit = 400,
          const MemoryLayout& layout = memory_layout_windowed());

  // What the last run showed.
  std::string stderr_text;  // everything written to standard error (console lines among it)
  int walk_frames = 0;      // frames of the walk presented
  int keeps = 0;            // present_and_keep calls
  bool title_shown = false;
  std::vector<MemoryCall> calls;  // the backend's call log after the run

  std::string folder;  // the temporary folder, the current directory during the test

 private:
  std::string previous_directory_;
};

// For watchers: end the walk at the frame whose present this is (a right press, taken by
// that frame's quit test).
void end_walk_now();
