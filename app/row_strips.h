// Rows drawn in strips of 32 screen columns, where the machine can (x86-64 with AVX2): the
// fill of what no face covers, and faces parallel to the screen.
#pragma once

#include <cstdint>

// The planned columns of a face parallel to the screen (shares_rows), texture row by texture
// row of the a-wide image laid by rows; false, with nothing drawn, where the machine cannot,
// the face is narrower than a strip or the image than two strips' windows, or some 16
// neighbouring columns' texture columns spread too wide.
bool draw_rows_in_strips(unsigned char* left, bool top_down, int columns,
                         const unsigned char* pixels, int64_t a);

// Every viewport pixel that the cover (its rows cover_top .. cover_bottom - 1 in each viewport
// column) leaves open becomes `value`, in strips of 32 columns; false, with nothing stored,
// where the machine cannot.
bool fill_open_strips(unsigned char* screen, bool top_down, const short* cover_top,
                      const short* cover_bottom, unsigned char value);
