// Generated GIF files for judging the GIF reader against the plain decoder: LZW code streams
// for every minimum code size m from 1 to 11 against every bits per pixel b from 1 to 8, made
// code by code with the code widths a decoder reads them at, so that every kind of code can
// be asked for, also those no encoder writes (a code below 2^b that is a string to the encoder
// and a single pixel to the reader, a code not defined yet, a clear code anywhere).
#pragma once

#include <string>
#include <vector>

#include "tests/image/gif_writer.h"

namespace gif_streams {

struct Stream {
  std::string name;  // m, b and the kind, for test names and seed files
  int m = 0;
  int b = 0;
  gif_writer::Bytes file;
};

// Kinds, each for every (m, b):
//   mixed          single pixels, strings defined so far and the one being defined; a leading
//                  clear code and an end code
//   clears         no leading clear code, clear codes in the middle; interlaced
//   long_strings   every code the string being defined, so strings grow past 1024 pixels;
//                  interlaced where m + b is odd
//   cut_short      no end code, the data cut inside a code; where m + b is odd the file itself
//                  is cut inside the sub-blocks
//   extra_pixels   codes for twice the image's pixels; interlaced where m + b is even
//   full_table     over 4096 codes without a clear code, so the table fills and stays full
//   noise          codes at random below 2^(code width); no colour table where m + b is odd
//   encoded        a picture of runs of four (pixels below both 2^m and 2^b) by the tests' LZW
//                  encoder, as the encoder numbers its strings
// `small` (seeds for fuzzing) writes a tenth of the codes (the long strings stay shorter; the
// table still fills) and keeps every image to at most 4096 pixels.
std::vector<Stream> generated_streams(bool small = false);

}  // namespace gif_streams
