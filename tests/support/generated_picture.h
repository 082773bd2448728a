// Generated pictures for the tests of the present paths, in the forms a host reads them:
// palette indices through 256 colours, or desktop values (5-6-5, or 0xRRGGBB), with the colour
// each pixel shows written out from the desktop's rules, not taken from the stand-in.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/standin/core/core.h"

namespace generated {

// The colour (0xRRGGBB) a 16-bit value shows: five and six bits widened to eight by
// repeating their top bits.
inline uint32_t five_six_five_colour(uint32_t v) {
  uint32_t r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
  return (r * 8 + r / 4) << 16 | (g * 4 + g / 16) << 8 | (b * 8 + b / 4);
}

enum class Form { indices, five_six_five, rgb };

struct Picture {
  int width = 0, height = 0;
  Form form = Form::indices;
  std::vector<uint8_t> indices;
  std::vector<uint32_t> values;
  uint32_t colours[256] = {};

  stand_in::ShownPicture shown() const {
    stand_in::ShownPicture p;
    p.width = width;
    p.height = height;
    if (form == Form::indices) {
      p.indices = indices.data();
      std::memcpy(p.colours, colours, sizeof colours);
    } else {
      p.values = values.data();
      p.five_six_five = form == Form::five_six_five;
    }
    return p;
  }

  // The colour pixel (x, y) shows, 0xRRGGBB.
  uint32_t colour(int x, int y) const {
    size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    if (form == Form::indices) return colours[indices[i]];
    if (form == Form::five_six_five) return five_six_five_colour(values[i]);
    return values[i];
  }

  // Pixel i anew, at random.
  void change(std::mt19937& rng, size_t i) {
    if (form == Form::indices)
      indices[i] = static_cast<uint8_t>(rng());
    else
      values[i] = form == Form::five_six_five ? rng() & 0xFFFF : rng() & 0xFFFFFF;
  }

  // The pixels of [x0, x1) x [y0, y1) anew.
  void change(std::mt19937& rng, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        change(rng, static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
  }
};

inline Picture picture(std::mt19937& rng, int width, int height, Form form) {
  Picture p;
  p.width = width;
  p.height = height;
  p.form = form;
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (form == Form::indices)
    p.indices.resize(n);
  else
    p.values.resize(n);
  p.change(rng, 0, 0, width, height);
  for (uint32_t& c : p.colours) c = rng() & 0xFFFFFF;
  return p;
}

}  // namespace generated
