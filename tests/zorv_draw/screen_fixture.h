// A fixture that runs a case on the memory backend in each of the layouts the library must
// serve (windowed top-down and bottom-up, full-screen at zoom 1 and 2), and reads the picture
// back through the addressing rule, independently of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/memory/memory_backend.h"
#include "tests/support/reset_list.h"
#include "zorv/zorv.h"

struct LayoutCase {
  const char* name;
  MemoryLayout layout;
};

inline std::vector<LayoutCase> all_layouts() {
  return {{"windowed_top_down", memory_layout_windowed(-1)},
          {"windowed_bottom_up", memory_layout_windowed(1)},
          {"fullscreen_zoom1", memory_layout_fullscreen(1)},
          {"fullscreen_zoom2", memory_layout_fullscreen(2)}};
}

inline std::string layout_name(const ::testing::TestParamInfo<LayoutCase>& info) {
  return info.param.name;
}

using Point = std::pair<int, int>;
using Points = std::set<Point>;

class ScreenTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    reset_for_test();
    memory_backend_start(GetParam().layout);
    layout_ = GetParam().layout;
  }
  void TearDown() override {
    // Every acquire that yielded an address was paired with a release.
    EXPECT_EQ(memory_acquire_count() - refused_acquires_, memory_release_count());
    memory_backend_stop();
  }

  // Runs `steps` while acquire yields null; nothing may be released meanwhile.
  template <typename Steps>
  void with_display_unavailable(Steps steps) {
    int acquires = memory_acquire_count();
    int releases = memory_release_count();
    memory_backend_set_unavailable(true);
    steps();
    memory_backend_set_unavailable(false);
    EXPECT_EQ(memory_release_count(), releases);
    refused_acquires_ += memory_acquire_count() - acquires;
  }

  int zoom() const { return layout_.zoom_factor; }

  // The whole drawing buffer, margins included.
  unsigned char* buffer() const { return memory_drawing_buffer(); }
  unsigned char* work() const { return memory_drawing_buffer() + layout_.work_offset; }

  // Offset of logical pixel (x, y) from the work screen's first byte.
  long offset_of(int x, int y) const {
    long z = layout_.zoom_factor;
    long row = layout_.screen_orientation == -1 ? y : 399 - y;
    return z * x + z * z * 640 * row;
  }

  // The logical pixel; -1 when the z x z bytes that hold it disagree.
  int pixel(int x, int y) const {
    const unsigned char* at = work() + offset_of(x, y);
    int z = layout_.zoom_factor;
    for (int i = 0; i < z; ++i) {
      for (int j = 0; j < z; ++j) {
        if (at[i * 640 * z + j] != at[0]) return -1;
      }
    }
    return at[0];
  }

  void set_pixel(int x, int y, unsigned char value) {
    unsigned char* at = work() + offset_of(x, y);
    int z = layout_.zoom_factor;
    for (int i = 0; i < z; ++i) {
      for (int j = 0; j < z; ++j) at[i * 640 * z + j] = value;
    }
  }

  std::vector<int> picture() const {
    std::vector<int> all(640 * 400);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) all[y * 640 + x] = pixel(x, y);
    }
    return all;
  }

  // Every byte of the drawing buffer, margins included.
  void fill_buffer(unsigned char value) {
    std::memset(buffer(), value, static_cast<size_t>(layout_.buffer_size));
  }
  void fill_picture(unsigned char value) {
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) set_pixel(x, y, value);
    }
  }

  // The pixels that differ from `background`.
  Points changed(int background = 0) const {
    Points out;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (pixel(x, y) != background) out.insert({x, y});
      }
    }
    return out;
  }

  // Compares two pictures and names the first few differing pixels.
  static void expect_same(const std::vector<int>& actual, const std::vector<int>& expected) {
    int reported = 0;
    for (int i = 0; i < 640 * 400 && reported < 5; ++i) {
      if (actual[i] != expected[i]) {
        ADD_FAILURE() << "pixel (" << i % 640 << ", " << i / 640 << ") is " << actual[i]
                      << ", expected " << expected[i];
        ++reported;
      }
    }
  }

  MemoryLayout layout_{};
  int refused_acquires_ = 0;
};
