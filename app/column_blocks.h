// Columns drawn 16 x 16 pixels at a time, where the machine can: magnified ones on x86-64 with
// SSSE3, and on 64-bit ARM (NEON) minified ones too whose step stays under about two texel rows
// a row.
#pragma once

#include "app/columns.h"

// True when draw_column_blocks can draw anything here.
bool column_blocks_available();

// Draws the pieces (face_plan.pieces, `count` of them, their texels in the image copied by
// columns) that form groups of 4 to 16 neighbouring columns of one piece each that it can take, with the
// pixels the column loop would give, and leaves the others in *rest, in column order, for the
// column loop; returns their number.
int draw_column_blocks(unsigned char* left, bool top_down, int count, const Piece** rest);
