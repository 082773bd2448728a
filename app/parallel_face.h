// A face parallel to the screen: every planned column has the same rows and texture rows, so
// each screen row reads one texture row and can be stored as a row.
#pragma once

#include <cstddef>

// True when every planned column has the same rows and texture rows.
bool shares_rows(int columns);

// The planned columns row by row, `left` being the work screen at the first planned column;
// the image is laid by rows, texture_pitch bytes each.
void draw_shared_rows(unsigned char* left, bool top_down, int columns, const unsigned char* pixels,
                      ptrdiff_t texture_pitch);
