// The world state of the walk, the fixed maze, and the eight wall lists built from it once
// before the walk starts. The lists hold the same faces in eight walk orders, one per eighth
// of a turn, so that the 3D view paints far faces before near ones without sorting.
#include "app/world.h"

#include "image/wall_image.h"

ViewerState Viewer;

// Generated once (16384 sin(2 pi i / 256), rounded) and kept as data; a test recomputes it.
const int sine_table[320] = {
    // clang-format off
    0, 402, 804, 1205, 1606, 2006, 2404, 2801, 3196, 3590,
    3981, 4370, 4756, 5139, 5520, 5897, 6270, 6639, 7005, 7366,
    7723, 8076, 8423, 8765, 9102, 9434, 9760, 10080, 10394, 10702,
    11003, 11297, 11585, 11866, 12140, 12406, 12665, 12916, 13160, 13395,
    13623, 13842, 14053, 14256, 14449, 14635, 14811, 14978, 15137, 15286,
    15426, 15557, 15679, 15791, 15893, 15986, 16069, 16143, 16207, 16261,
    16305, 16340, 16364, 16379, 16384, 16379, 16364, 16340, 16305, 16261,
    16207, 16143, 16069, 15986, 15893, 15791, 15679, 15557, 15426, 15286,
    15137, 14978, 14811, 14635, 14449, 14256, 14053, 13842, 13623, 13395,
    13160, 12916, 12665, 12406, 12140, 11866, 11585, 11297, 11003, 10702,
    10394, 10080, 9760, 9434, 9102, 8765, 8423, 8076, 7723, 7366,
    7005, 6639, 6270, 5897, 5520, 5139, 4756, 4370, 3981, 3590,
    3196, 2801, 2404, 2006, 1606, 1205, 804, 402, 0, -402,
    -804, -1205, -1606, -2006, -2404, -2801, -3196, -3590, -3981, -4370,
    -4756, -5139, -5520, -5897, -6270, -6639, -7005, -7366, -7723, -8076,
    -8423, -8765, -9102, -9434, -9760, -10080, -10394, -10702, -11003, -11297,
    -11585, -11866, -12140, -12406, -12665, -12916, -13160, -13395, -13623, -13842,
    -14053, -14256, -14449, -14635, -14811, -14978, -15137, -15286, -15426, -15557,
    -15679, -15791, -15893, -15986, -16069, -16143, -16207, -16261, -16305, -16340,
    -16364, -16379, -16384, -16379, -16364, -16340, -16305, -16261, -16207, -16143,
    -16069, -15986, -15893, -15791, -15679, -15557, -15426, -15286, -15137, -14978,
    -14811, -14635, -14449, -14256, -14053, -13842, -13623, -13395, -13160, -12916,
    -12665, -12406, -12140, -11866, -11585, -11297, -11003, -10702, -10394, -10080,
    -9760, -9434, -9102, -8765, -8423, -8076, -7723, -7366, -7005, -6639,
    -6270, -5897, -5520, -5139, -4756, -4370, -3981, -3590, -3196, -2801,
    -2404, -2006, -1606, -1205, -804, -402, 0, 402, 804, 1205,
    1606, 2006, 2404, 2801, 3196, 3590, 3981, 4370, 4756, 5139,
    5520, 5897, 6270, 6639, 7005, 7366, 7723, 8076, 8423, 8765,
    9102, 9434, 9760, 10080, 10394, 10702, 11003, 11297, 11585, 11866,
    12140, 12406, 12665, 12916, 13160, 13395, 13623, 13842, 14053, 14256,
    14449, 14635, 14811, 14978, 15137, 15286, 15426, 15557, 15679, 15791,
    15893, 15986, 16069, 16143, 16207, 16261, 16305, 16340, 16364, 16379,
    // clang-format on
};

const char maze_map[64] = {
    // clang-format off
    '#', '#', '#', '#', '#', '#', '#', '#',
    '#', ' ', ' ', ' ', ' ', '#', ' ', '#',
    '#', ' ', '#', '#', ' ', '#', ' ', '#',
    '#', ' ', ' ', '#', ' ', ' ', ' ', '#',
    '#', '#', ' ', '#', '#', '#', ' ', '#',
    '#', ' ', ' ', ' ', ' ', '#', ' ', '#',
    '#', ' ', ' ', ' ', ' ', ' ', ' ', '#',
    '#', '#', '#', '#', '#', '#', '#', '#',
    // clang-format on
};

SectorListStore sector_lists;
MarkerListStore marker_list;

namespace {

// How one pass walks the interior cells: the outer loop runs along columns or rows, each loop
// from `first` by `step` over the six interior values.
struct WalkOrder {
  bool outer_is_column;
  int outer_first, outer_step;
  int inner_first, inner_step;
};

// List k serves headings 32k .. 32k + 31: the outer loop follows the axis nearer the viewing
// direction, and both loops start at the side farthest from the viewer.
constexpr WalkOrder walk_orders[SECTOR_COUNT] = {
    {true, 6, -1, 1, 1},    // column 6 down to 1, row 1 up to 6
    {false, 1, 1, 6, -1},   // row 1 up, column 6 down
    {false, 1, 1, 1, 1},    // row 1 up, column 1 up
    {true, 1, 1, 1, 1},     // column 1 up, row 1 up
    {true, 1, 1, 6, -1},    // column 1 up, row 6 down
    {false, 6, -1, 1, 1},   // row 6 down, column 1 up
    {false, 6, -1, 6, -1},  // row 6 down, column 6 down
    {true, 6, -1, 6, -1},   // column 6 down, row 6 down
};

// The faces of a free cell, top, bottom, left, right: emitted where that neighbour is a wall,
// oriented so that the free cell lies on the left.
void emit_cell_faces(int list, int c, int r) {
  if (!cell_is_free(c, r - 1)) add_wall_segment(list, c + 1, r, c, r);
  if (!cell_is_free(c, r + 1)) add_wall_segment(list, c, r + 1, c + 1, r + 1);
  if (!cell_is_free(c - 1, r)) add_wall_segment(list, c, r, c, r + 1);
  if (!cell_is_free(c + 1, r)) add_wall_segment(list, c + 1, r + 1, c + 1, r);
}

void add_marker(int x1, int y1, int x2, int y2) {
  // The middle third of the face, moved a quarter of its length toward the free cell.
  // Integer divisions truncate toward zero, as the marker positions rely on.
  int fx = (x2 - x1) / 3;
  x1 += fx;
  x2 -= fx;
  int fy = (y2 - y1) / 3;
  y1 += fy;
  y2 -= fy;
  int sx = (y2 - y1) / 4;
  x1 += sx;
  x2 += sx;
  int sy = (x2 - x1) / 4;
  y1 -= sy;
  y2 -= sy;
  int n = marker_list.count;
  marker_list.x1[n] = x1;
  marker_list.y1[n] = y1;
  marker_list.x2[n] = x2;
  marker_list.y2[n] = y2;
  marker_list.count = n + 1;
}

}  // namespace

void init_world() {
  Viewer.x = 3072;
  Viewer.y = 3072;
  Viewer.heading = 64;
  Viewer.map_shift = 2;
  for (int k = 0; k < SECTOR_COUNT; ++k) sector_lists.count[k] = 0;
  marker_list.count = 0;
  reset_wall_image();
}

void build_wall_lists() {
  for (int list = 0; list < SECTOR_COUNT; ++list) {
    const WalkOrder& w = walk_orders[list];
    for (int i = 0, outer = w.outer_first; i < 6; ++i, outer += w.outer_step) {
      for (int j = 0, inner = w.inner_first; j < 6; ++j, inner += w.inner_step) {
        int c = w.outer_is_column ? outer : inner;
        int r = w.outer_is_column ? inner : outer;
        if (cell_is_free(c, r)) emit_cell_faces(list, c, r);
      }
    }
  }
}

void add_wall_segment(int list, int x1, int y1, int x2, int y2) {
  if (list < 0 || list >= SECTOR_COUNT) return;  // no such list: nothing to append to
  x1 *= 128;
  y1 *= 128;
  x2 *= 128;
  y2 *= 128;
  int n = sector_lists.count[list];
  if (n < MAX_SEGMENTS) {
    sector_lists.x1[n][list] = x1;
    sector_lists.y1[n][list] = y1;
    sector_lists.x2[n][list] = x2;
    sector_lists.y2[n][list] = y2;
    sector_lists.count[list] = n + 1;
  }
  // Markers come from list 0 only, which holds every face; its limit is its own.
  if (list == 0 && marker_list.count < MAX_SEGMENTS) add_marker(x1, y1, x2, y2);
}
