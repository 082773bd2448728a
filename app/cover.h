// The cover of a frame drawn nearest face first: for every viewport column, the rows that the
// faces drawn so far cover. It stays one interval per column, so a face stores at most two
// pieces of each of its columns, and what no face covers is cleared at the end.
#pragma once

#include "app/projection.h"

// In viewport column x - VIEW_LEFT the rows top .. bottom - 1 are covered, none when
// top >= bottom.
struct CoverRows {
  short top[VIEW_WIDTH];
  short bottom[VIEW_WIDTH];
};
extern CoverRows cover;

// No viewport row is covered.
void clear_cover();

// The planned columns of the face being drawn (face_plan, from screen column `first` on) cut
// into the pieces that nothing covers yet, which become covered; returns the number of
// pieces. *whole tells whether every piece is its column's whole planned rows. The face must
// leave every column's covered rows one interval (planning it against the cover tells).
int take_uncovered_pieces(int first, int columns, bool* whole);

inline bool is_covered(int x, int y) {
  if (x < VIEW_LEFT || x > VIEW_RIGHT) return false;
  const int c = x - VIEW_LEFT;
  return y >= cover.top[c] && y < cover.bottom[c];
}
// True when every pixel from (left, top) to (right, bottom) is covered.
bool box_is_covered(int left, int top, int right, int bottom);
// Every viewport pixel left uncovered becomes `value`.
void fill_uncovered(unsigned char value);
