// The pixel-address helpers (address, row step, the z x z square, the span) against a plain
// model of the drawing buffer written from the addressing rule alone: generated points and
// spans, in every layout, compared byte for byte over the whole buffer, margins included.
#include <cstdint>
#include <vector>

#include "tests/zorv_draw/screen_fixture.h"

namespace {

using AddressReference = ScreenTest;

// The drawing buffer as the rule says it must be: logical pixel (x, y) is the z x z square
// whose first byte is z x + z z 640 r bytes after the work screen's start, r = y top-down and
// 399 - y otherwise, its rows 640 z bytes apart. Pixels off the work screen store nothing.
struct BufferModel {
  std::vector<uint8_t> bytes;
  long work_offset;
  int z;
  bool top_down;

  void store(int x, int y, uint8_t value) {
    if (x < 0 || x >= 640 || y < 0 || y >= 400) return;
    const long r = top_down ? y : 399 - y;
    const long first = work_offset + z * x + static_cast<long>(z) * z * 640 * r;
    for (int i = 0; i < z; ++i) {
      for (int j = 0; j < z; ++j)
        bytes[static_cast<size_t>(first + static_cast<long>(i) * 640 * z + j)] = value;
    }
  }
};

uint32_t next_random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

TEST_P(AddressReference, GeneratedPointsAndSpansLandWhereTheRuleSays) {
  fill_buffer(0x5A);
  BufferModel model{std::vector<uint8_t>(buffer(), buffer() + layout_.buffer_size),
                    layout_.work_offset, layout_.zoom_factor, layout_.screen_orientation == -1};
  uint32_t seed =
      0xC0FFEEu + static_cast<uint32_t>(layout_.zoom_factor * 7 + layout_.screen_orientation);
  // Coordinates mostly on the screen, some just off it (nothing may be stored there).
  auto coordinate = [&](int size) {
    return static_cast<int>(next_random(seed) % static_cast<uint32_t>(size + 8)) - 4;
  };
  for (int op = 0; op < 3000; ++op) {
    const int color = static_cast<int>(next_random(seed) % 256);
    const int kind = static_cast<int>(next_random(seed) % 3);
    const int x1 = coordinate(640), y1 = coordinate(400);
    if (kind == 0) {
      plot_point(x1, y1, color);
      model.store(x1, y1, static_cast<uint8_t>(color));
    } else if (kind == 1) {
      const int x2 = coordinate(640);
      draw_hline(x1, y1, x2, color);
      for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        model.store(x, y1, static_cast<uint8_t>(color));
    } else {
      const int y2 = coordinate(400);
      draw_vline(x1, y1, y2, color);
      for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        model.store(x1, y, static_cast<uint8_t>(color));
    }
    if (op % 100 != 99) continue;
    const uint8_t* got = buffer();
    for (size_t i = 0; i < model.bytes.size(); ++i) {
      ASSERT_EQ(got[i], model.bytes[i])
          << "byte " << i << " of the drawing buffer, after " << op + 1 << " operations";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AddressReference, ::testing::ValuesIn(all_layouts()),
                         layout_name);

}  // namespace
