// The built-in 8 x 8 font, shared by the text code and its tests; internal to zorv/.
#pragma once

struct Glyph {
  unsigned char mask[8];     // bit 1: the pixel underneath stays
  unsigned char pattern[8];  // where the mask is 0: bit 1 the pen, bit 0 colour 0
};

// Glyphs of the codes 32 to 95, row 0 the top row.
extern const Glyph font_glyphs[64];

// The glyph that a character code draws: codes 96 to 127 look like the code 32 lower; null for
// codes below 32 and from 128 up.
const Glyph* glyph_for(int code);
