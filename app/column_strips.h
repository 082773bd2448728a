// Columns drawn 16 columns by 32 rows at a time, where the machine can (x86-64 with AVX2):
// magnified ones, and minified ones whose step stays under about four texel rows a row.
#pragma once

#include "app/columns.h"

// True when draw_column_strips can draw anything here.
bool column_strips_available();

// Draws the pieces (face_plan.pieces, `count` of them, their texels in the image copied by
// columns) that form groups of 4 to 16 neighbouring columns of one piece each with steps short
// enough (a column's two pieces in different groups), with the pixels the column loop would
// give, and leaves the others in *rest, in column order, for the column loop; returns their
// number.
int draw_column_strips(unsigned char* left, bool top_down, int count, const Piece** rest);
