// The pen and the drawing primitives, in every layout.
#include "tests/zorv_draw/screen_fixture.h"

namespace {

using DrawTest = ScreenTest;

// A case draws on a cleared screen with pen 7 and names exactly the pixels it must store.
struct Drawing {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and must carry
  // their own data.
  void (*draw)();
  Points expected;
};

// Both ends are included, so 10 to 20 gives eleven pixels. The ends must be in rising order,
// otherwise the set is empty.
Points row_span(int y, int from, int to) {
  Points out;
  for (int x = from; x <= to; ++x) out.insert({x, y});
  return out;
}
Points column_span(int x, int from, int to) {
  Points out;
  for (int y = from; y <= to; ++y) out.insert({x, y});
  return out;
}

// The table is built on the first call and shared by the tests for every layout. Some rows fix odd
// edge behaviour: fill_box with width 0 acts as a span from x 30 to x 29 and stores both pixels,
// while height 0 stores nothing, and draw_box 0 by 0 still stores its corner.
const std::vector<Drawing>& drawings() {
  static const std::vector<Drawing> table = {
      {"line_single_pixel", [] { draw_line(10, 10, 10, 10, 7); }, {{10, 10}}},
      {"line_3_1", [] { draw_line(0, 0, 3, 1, 7); }, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"line_5_2",
       [] { draw_line(0, 0, 5, 2, 7); },
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"line_exact_diagonal", [] { draw_line(0, 0, 2, 2, 7); }, {{0, 0}, {1, 1}, {2, 2}}},
      {"line_steep", [] { draw_line(0, 0, 1, 3, 7); }, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      // Negative slopes: the division truncates toward zero (a floor would give (3, 19)).
      {"line_rising_truncates",
       [] { draw_line(0, 20, 6, 19, 7); },
       {{0, 20}, {1, 20}, {2, 20}, {3, 20}, {4, 19}, {5, 19}, {6, 19}}},
      {"line_leftwards_steep",
       [] { draw_line(20, 0, 19, 6, 7); },
       {{20, 0}, {20, 1}, {20, 2}, {20, 3}, {19, 4}, {19, 5}, {19, 6}}},
      {"line_backwards", [] { draw_line(3, 1, 0, 0, 7); }, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"hline_rightwards", [] { draw_hline(10, 5, 20, 7); }, row_span(5, 10, 20)},
      {"hline_leftwards", [] { draw_hline(20, 5, 10, 7); }, row_span(5, 10, 20)},
      {"hline_whole_row", [] { draw_hline(0, 399, 639, 7); }, row_span(399, 0, 639)},
      // Odd lengths and starts exercise the word-wide stores and their 0 to 3 byte tails.
      {"hline_odd", [] { draw_hline(3, 7, 9, 7); }, row_span(7, 3, 9)},
      {"vline_downwards", [] { draw_vline(5, 0, 399, 7); }, column_span(5, 0, 399)},
      {"vline_upwards", [] { draw_vline(5, 399, 0, 7); }, column_span(5, 0, 399)},
      {"vline_single", [] { draw_vline(8, 3, 3, 7); }, {{8, 3}}},
      {"box_0_by_0", [] { draw_box(30, 40, 0, 0, 7); }, {{30, 40}}},
      {"box_1_by_5", [] { draw_box(30, 40, 1, 5, 7); }, column_span(30, 40, 44)},
      {"box_4_by_3",
       [] { draw_box(10, 20, 4, 3, 7); },
       {{10, 20},
        {11, 20},
        {12, 20},
        {13, 20},
        {10, 21},
        {13, 21},
        {10, 22},
        {11, 22},
        {12, 22},
        {13, 22}}},
      {"fill_height_0", [] { fill_box(30, 40, 5, 0, 7); }, {}},
      {"fill_width_0", [] { fill_box(30, 40, 0, 1, 7); }, {{29, 40}, {30, 40}}},
      {"fill_3_by_2",
       [] { fill_box(30, 40, 3, 2, 7); },
       {{30, 40}, {31, 40}, {32, 40}, {30, 41}, {31, 41}, {32, 41}}},
      {"fill_whole_screen_corner",
       [] { fill_box(638, 398, 2, 2, 7); },
       {{638, 398}, {639, 398}, {638, 399}, {639, 399}}},
      {"polyline_count_1",
       [] {
         // The count is in points, two ints each. One point makes no segment, so not even that
         // point is stored.
         static const int p[] = {5, 5};
         draw_polyline(1, p, 7);
       },
       {}},
      {"polyline_open_path",
       [] {
         // Three points give two segments that share the corner (2, 0), and the path is not closed
         // back to its start.
         static const int p[] = {0, 0, 2, 0, 2, 2};
         draw_polyline(3, p, 7);
       },
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
      {"point", [] { plot_point(639, 399, 7); }, {{639, 399}}},
      // Partly outside: only the pixels on the screen are stored.
      {"guard_points",
       [] {
         // One pixel past each of the four edges, the nearest positions that must be refused.
         plot_point(-1, 0, 7);
         plot_point(640, 0, 7);
         plot_point(0, -1, 7);
         plot_point(0, 400, 7);
       },
       {}},
      {"guard_hline",
       [] {
         // Spans are cut and not rejected: -10 to 2 leaves 0 to 2, and 637 to 700 leaves 637 to
         // 639. The two whole rows just above and below the screen leave nothing.
         draw_hline(-10, 0, 2, 7);
         draw_hline(637, 5, 700, 7);
         draw_hline(0, -1, 639, 7);
         draw_hline(0, 400, 639, 7);
       },
       [] {
         Points p = row_span(0, 0, 2);
         p.merge(row_span(5, 637, 639));
         return p;
       }()},
      {"guard_vline",
       [] {
         // The same cuts for columns: 397 to 500 leaves rows 397 to 399, and columns -1 and 640
         // vanish completely.
         draw_vline(0, -10, 2, 7);
         draw_vline(639, 397, 500, 7);
         draw_vline(-1, 0, 399, 7);
         draw_vline(640, 0, 399, 7);
       },
       [] {
         Points p = column_span(0, 0, 2);
         p.merge(column_span(639, 397, 399));
         return p;
       }()},
      {"guard_line",
       [] {
         // Cutting must not change the slope: y rises by 10 over 20 columns, so x 631 is half a
         // row down and rounds to 396. At x 639 the line has reached row 400, so the last stored
         // pixel is (638, 399). The second line ends at x -1 and never enters the screen.
         draw_line(630, 395, 650, 405, 7);
         draw_line(-20, -10, -1, 0, 7);
       },
       {{630, 395},
        {631, 396},
        {632, 396},
        {633, 397},
        {634, 397},
        {635, 398},
        {636, 398},
        {637, 399},
        {638, 399}}},
      {"guard_box",
       [] { draw_box(637, 398, 20, 20, 7); },
       {{637, 398}, {638, 398}, {639, 398}, {637, 399}}},
      {"guard_fill", [] { fill_box(-5, -5, 7, 7, 7); }, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
  };
  return table;
}

// The screen is cleared for each case, since earlier drawings would otherwise remain. The set
// comparison finds missing or extra pixels, and the loop then checks that the stored value is the
// pen's.
TEST_P(DrawTest, EachPrimitiveStoresExactlyItsPixels) {
  for (const Drawing& drawing : drawings()) {
    SCOPED_TRACE(drawing.name);
    clear_work_screen();
    drawing.draw();
    EXPECT_EQ(changed(), drawing.expected);
    for (const Point& p : drawing.expected) {
      ASSERT_EQ(pixel(p.first, p.second), 7) << p.first << ", " << p.second;
    }
  }
}

TEST_P(DrawTest, NothingIsStoredOutsideTheWorkScreen) {
  // The margins of the full-screen page (and, under the sanitizer, the bytes around every
  // buffer) must survive drawing that reaches past every edge.
  fill_buffer(0xEE);
  // Resets only the work screen, so 0xEE remains in the margins as the marker that the loops below
  // look for.
  fill_picture(0);
  for (const Drawing& drawing : drawings()) drawing.draw();
  // The differences are 200000 and 100000, whose product would not fit in 32 bits, so this also
  // strains the slope arithmetic.
  draw_line(-100000, -50000, 100000, 50000, 7);
  draw_box(-3, -3, 700, 500, 7);
  draw_glyph(636, 396, 'W');
  draw_glyph(-4, -4, 'W');
  draw_string(636, 396, "WW");
  // On the unzoomed full-screen page this is 307200 - 256000 = 51200 bytes, 25600 on each side of
  // the work screen. In layouts without margins it is 0 and both loops below have nothing to
  // check.
  int off_screen = layout_.buffer_size - zoom() * zoom() * 640 * 400;
  long changed_outside = 0;
  for (int i = 0; i < layout_.work_offset; ++i) changed_outside += buffer()[i] != 0xEE;
  for (int i = layout_.work_offset + zoom() * zoom() * 640 * 400; i < layout_.buffer_size; ++i) {
    changed_outside += buffer()[i] != 0xEE;
  }
  EXPECT_EQ(changed_outside, 0) << "of " << off_screen << " bytes outside the work screen";
}

// 256 and 511 are special colour numbers that store 255 and 0, the reverse of their low bytes.
// Other numbers store the low byte, so 300 gives 44. pen_color keeps the number as given, while
// the pixel gets the converted byte.
TEST_P(DrawTest, PenColourNamesAndLowByte) {
  struct Case {
    int color;
    int stored;
  };
  for (Case c : {Case{256, 255}, Case{511, 0}, Case{300, 44}, Case{0, 0}, Case{255, 255}}) {
    SCOPED_TRACE(c.color);
    // A background of 3 differs from every expected value, so a stored 0 can be told from an
    // untouched pixel.
    fill_picture(3);
    set_pen_color(c.color);
    plot_point(0, 0, -1);
    EXPECT_EQ(pixel(0, 0), c.stored);
    EXPECT_EQ(pen_state.pen_color, c.color);
  }
}

// A colour of -1 draws with the current pen. Any other colour passed here becomes the pen, so the
// span drawn with 9 also decides the colour of the later point.
TEST_P(DrawTest, PenStartsAt15AndAColourArgumentChangesIt) {
  EXPECT_EQ(pen_state.pen_color, 15);
  EXPECT_EQ(pen_state.pen_pixel, 15);
  plot_point(1, 1, -1);
  EXPECT_EQ(pixel(1, 1), 15);
  draw_hline(0, 2, 3, 9);
  EXPECT_EQ(pen_state.pen_color, 9);
  plot_point(1, 3, -1);
  EXPECT_EQ(pixel(1, 3), 9);
}

// The clear covers the whole buffer and not just the work screen, and it sends the console cursor
// home. The cursor starts at (24, 16) so that the move can be seen.
TEST_P(DrawTest, ClearStoresZeroEverywhereAndKeepsThePen) {
  fill_buffer(0xAB);
  set_pen_color(9);
  text_state.console_x = 24;
  text_state.console_y = 16;
  clear_work_screen();
  long nonzero = 0;
  for (int i = 0; i < layout_.buffer_size; ++i) nonzero += buffer()[i] != 0;
  EXPECT_EQ(nonzero, 0);  // the 40-row margins of the full-screen page included
  EXPECT_EQ(pen_state.pen_color, 9);
  EXPECT_EQ(pen_state.pen_pixel, 9);
  EXPECT_EQ(text_state.console_x, 0);
  EXPECT_EQ(text_state.console_y, 0);
}

TEST_P(DrawTest, UnavailableDisplayStoresNothing) {
  fill_buffer(0x11);
  set_pen_color(9);
  // The clear takes this to 0 and console_put then advances it by one 8-pixel cell, so it ends at
  // 8 again. The pen goes from 9 to 7 at plot_point, and the calls with -1 leave it there.
  text_state.console_x = 8;
  with_display_unavailable([] {
    clear_work_screen();
    plot_point(1, 1, 7);
    draw_hline(0, 1, 100, -1);
    draw_vline(3, 0, 100, -1);
    draw_line(0, 0, 50, 20, -1);
    fill_box(0, 0, 10, 10, -1);
    draw_glyph(0, 0, 'A');
    console_put('B');
  });
  long changed_bytes = 0;
  for (int i = 0; i < layout_.buffer_size; ++i) changed_bytes += buffer()[i] != 0x11;
  EXPECT_EQ(changed_bytes, 0);
  EXPECT_EQ(text_state.console_x, 8);  // the clear still moved the cursor, the console advanced
  EXPECT_EQ(pen_state.pen_color, 7);   // and the primitives still took their colour
}

// Runs every TEST_P above once for each layout, with layout_name giving the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Layouts, DrawTest, ::testing::ValuesIn(all_layouts()), layout_name);

// The raw memory positions in the layouts that differ from the plain one.
TEST(DrawMemoryTest, BottomUpRowsAndZoomedSquares) {
  reset_for_test();
  // Orientation 1 stores row y at 399 - y, so the top-left pixel lies at 399 * 640 = 255360 and
  // pixel (3, 399) lies at byte 3.
  memory_backend_start(memory_layout_windowed(1));
  unsigned char* a = memory_drawing_buffer();
  std::memset(a, 0, 256000);
  plot_point(0, 0, 7);
  EXPECT_EQ(a[399 * 640], 7);
  EXPECT_EQ(a[0], 0);
  plot_point(3, 399, 8);
  EXPECT_EQ(a[3], 8);
  memory_backend_stop();

  memory_backend_start(memory_layout_fullscreen(2));
  // The pointer is fetched again after each start, because the earlier one belongs to buffers that
  // have been stopped.
  a = memory_drawing_buffer() + memory_layout_fullscreen(2).work_offset;
  std::memset(a, 0, 1280 * 800);
  plot_point(5, 3, 7);
  // This is 10 + 7680 = 7690, the first byte of a 2 by 2 square whose rows are 1280 bytes apart.
  // The zero checks look just right of it, just left of it and one row below it.
  long at = 2 * 5 + 2 * 2 * 640 * 3;
  EXPECT_EQ(a[at], 7);
  EXPECT_EQ(a[at + 1], 7);
  EXPECT_EQ(a[at + 1280], 7);
  EXPECT_EQ(a[at + 1281], 7);
  EXPECT_EQ(a[at + 2], 0);
  EXPECT_EQ(a[at - 1], 0);
  EXPECT_EQ(a[at + 2560], 0);
  memory_backend_stop();

  memory_backend_start(memory_layout_fullscreen(1));
  a = memory_drawing_buffer();
  std::memset(a, 0, 307200);
  plot_point(0, 0, 7);
  EXPECT_EQ(a[25600], 7);  // work screen from row 40 of the page
  memory_backend_stop();
}

}  // namespace
