// Columns drawn in tiles of 64 screen columns, 64 rows at a time, by byte permutes, where the
// machine can (x86-64 with AVX-512 BW, VL and VBMI).
#pragma once

#include <cstdint>

#include "app/columns.h"

// True when draw_column_tiles can draw anything here.
bool column_tiles_available();

// Draws the pieces (face_plan.pieces, `count` of them, their texels in the image copied by
// columns, b texels a column) with the pixels the column loop would give, and leaves in *rest,
// in column order, the few it cannot take (steps too long for an image over 128 rows) for the
// column loop; returns their number.
// `left` is the work screen at screen column first_column, where planned column 0 lies.
int draw_column_tiles(unsigned char* left, int first_column, bool top_down, int count, int64_t b,
                      const Piece** rest);
