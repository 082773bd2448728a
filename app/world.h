// The world state of the walk, the fixed maze and its precomputed wall lists.
//
// Units: a cell is 128 world units; positions are in 1/16 world units (2048 to a cell); angles
// are 0..255 for a full turn. Heading h looks along (cos h, -sin h) with y growing down the map.
#pragma once

// A cell's side in world units, and the shift from position units to world units.
enum { CELL_SIZE = 128, POSITION_SHIFT = 4 };

struct ViewerState {
  int x;  // position units
  int y;
  unsigned char heading;  // wraps modulo 256
  int map_shift;          // scale shift of the map view, 0..7
};
extern ViewerState Viewer;

// 16384 sin(2 pi i / 256) rounded, i = 0..319; the cosine of h is entry h + 64. The entries
// are fixed point with SINE_SHIFT fraction bits: a product with one is shifted back by that.
enum { SINE_SHIFT = 14 };
extern const int sine_table[320];
// 8 x 8 cells row-major; a blank is free, anything else a wall.
extern const char maze_map[64];

struct WallSegment {
  int x1, y1, x2, y2;  // world units; the free cell lies on the left walking from 1 to 2
};

enum { MAX_SEGMENTS = 100, SECTOR_COUNT = 8 };

// Eight lists (list k serves headings with h >> 5 == k), stored as parallel arrays indexed
// [entry][list].
struct SectorListStore {
  int x1[MAX_SEGMENTS][SECTOR_COUNT];
  int y1[MAX_SEGMENTS][SECTOR_COUNT];
  int x2[MAX_SEGMENTS][SECTOR_COUNT];
  int y2[MAX_SEGMENTS][SECTOR_COUNT];
  int count[SECTOR_COUNT];
};
extern SectorListStore sector_lists;

struct MarkerListStore {
  int x1[MAX_SEGMENTS];
  int y1[MAX_SEGMENTS];
  int x2[MAX_SEGMENTS];
  int y2[MAX_SEGMENTS];
  int count;
};
extern MarkerListStore marker_list;

void init_world();
void build_wall_lists();
void add_wall_segment(int list, int x1, int y1, int x2, int y2);

// True when the cell at column c, row r is free (a blank).
inline bool cell_is_free(int c, int r) { return maze_map[8 * r + c] == ' '; }
