// Rows drawn in tiles of 64 screen columns, where the machine can (x86-64 with AVX-512 BW, VL
// and VBMI).
#pragma once

#include <cstdint>

// The planned columns of a face parallel to the screen (shares_rows), texture row by texture
// row of the a-wide image laid by rows; false, with nothing drawn, where the machine cannot or
// the face's texture columns spread too wide.
bool draw_rows_in_tiles(unsigned char* left, int first_column, bool top_down, int columns,
                        const unsigned char* pixels, int64_t a);

// Every viewport pixel that the cover (its rows cover_top .. cover_bottom - 1 in each viewport
// column) leaves open becomes `value`, in tiles of 64 columns; false, with nothing stored, where
// the machine cannot.
bool fill_open_rows(unsigned char* screen, bool top_down, const short* cover_top,
                    const short* cover_bottom, unsigned char value);
