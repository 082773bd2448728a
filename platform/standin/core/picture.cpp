// What the display shows: in place, for the hosts' one pass from it to their own pixels, and
// as a copy with its displayed bytes, for captures and tests.
#include "platform/standin/core/core.h"

namespace stand_in {

namespace {

// Exclusive mode before the chain has a visible page shows index 0 everywhere.
const uint8_t* blank_page(size_t n) {
  static std::vector<uint8_t> page;
  if (page.size() < n) page.assign(n, 0);
  return page.data();
}

}  // namespace

void shown_picture(ShownPicture* out) {
  const Desktop& d = desktop();
  out->width = out->height = 0;
  out->indices = nullptr;
  out->values = nullptr;
  out->five_six_five = false;
  if (d.exclusive) {
    if (d.mode_width <= 0 || d.mode_height <= 0) return;
    out->width = d.mode_width;
    out->height = d.mode_height;
    out->indices =
        d.exclusive_page
            ? d.exclusive_page
            : blank_page(static_cast<size_t>(d.mode_width) * static_cast<size_t>(d.mode_height));
  } else {
    const ClientSurface* main = d.main_window_surface;
    if (!main || main->width <= 0 || main->height <= 0) return;
    const ClientSurface& s = *main;
    size_t n = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (s.indices.size() == n) {
      out->indices = s.indices.data();
    } else if (s.values.size() == n) {
      out->values = s.values.data();
      out->five_six_five = d.settings.depth == 16;
    } else {
      return;
    }
    out->width = s.width;
    out->height = s.height;
  }
  if (out->indices)
    for (uint32_t v = 0; v < 256; ++v) out->colours[v] = packed(desktop_colour(v));
}

void take_picture(Picture* picture) {
  ShownPicture shown;
  shown_picture(&shown);
  size_t n = static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height);
  picture->width = shown.width;
  picture->height = shown.height;
  picture->rgb.resize(n);
  uint32_t* rgb = picture->rgb.data();
  if (shown.indices) {
    picture->raw.assign(shown.indices, shown.indices + n);
    for (size_t i = 0; i < n; ++i) rgb[i] = shown.colours[shown.indices[i]];
    return;
  }
  if (!shown.values) {
    picture->raw.clear();
    return;
  }
  // The displayed bytes of a desktop of colours: 5-6-5 little-endian, or red, green, blue.
  size_t per_pixel = shown.five_six_five ? 2 : 3;
  picture->raw.resize(n * per_pixel);
  uint8_t* raw = picture->raw.data();
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = shown.values[i];
    uint32_t c = value_colour(v, shown.five_six_five);
    rgb[i] = c;
    if (shown.five_six_five) {
      raw[2 * i] = static_cast<uint8_t>(v);
      raw[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    } else {
      raw[3 * i] = static_cast<uint8_t>(c >> 16);
      raw[3 * i + 1] = static_cast<uint8_t>(c >> 8);
      raw[3 * i + 2] = static_cast<uint8_t>(c);
    }
  }
}

Picture desktop_picture() {
  Picture p;
  take_picture(&p);
  return p;
}

}  // namespace stand_in
