// The hosts' way from the picture the display shows (core's ShownPicture, read in place) to
// their own pixels: one lookup a pixel through the colours it shows now, into pixels the host
// keeps, and only where the picture changed since the host last showed it. Internal to
// platform/standin/host: the SDL host (window surface and texture), the web host (the
// canvas's RGBA) and the benchmarks use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/standin/core/core.h"

namespace stand_in {

// The 32-bit words a host's pixels are made of.
enum class WordOrder {
  xrgb,  // 0x00RRGGBB: SDL's RGB888
  rgba,  // the bytes red, green, blue, 255 in memory order: a canvas's ImageData
};

// The word each index of an indexed picture shows (unused for a picture of values), and the
// same words as four planes of bytes (byte k of each word in planes[k]) for the wide lookups.
struct IndexWords {
  uint32_t words[256];
  alignas(64) uint8_t planes[4][256];
};
void index_words(const ShownPicture& picture, WordOrder order, IndexWords* out);

// Pixels [x0, x1) of row y as words, each looked up once and put `factor` times across and
// on `factor` rows: `out` is the first word of pixel x0's block, `pitch` the words from one
// output row to the next. `words` from index_words. `for_display`: `out` is memory the
// display reads next (a window's surface), not read here again, which may then be written
// past this processor's caches.
void put_span(const ShownPicture& picture, const IndexWords& words, WordOrder order, int y, int x0,
              int x1, uint32_t* out, size_t pitch, int factor, bool for_display);
// Stores past the caches are not ordered with the ones after them: once after the last
// put_span for the display, and before it is handed the pixels.
void display_writes_done();

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// What changed in the picture since a host last showed it, found against a copy kept here.
// The picture is compared in pieces of `piece_pixels` on each row; a changed piece counts
// whole. New colours, a new size or form, the first picture and forget() count as a change
// of every pixel. Nothing is allocated once the first picture of a size has been seen.
class PictureChanges {
 public:
  static constexpr int piece_pixels = 32;

  // [x0, x1) of row y changed; spans come row by row, left to right, never touching.
  struct Span {
    int y, x0, x1;
  };

  // Compares `now` with the copy, then keeps `now` as the copy.
  void update(const ShownPicture& now);
  // The next update finds every pixel changed (what the host showed is lost or new).
  void forget() { known_ = false; }

  bool any() const { return !spans_.empty(); }
  const std::vector<Span>& spans() const { return spans_; }
  // The smallest rectangle holding every changed pixel (empty when nothing changed).
  PixelRect bounds() const;
  // The changed pixels covered by rectangles, one for each band of `rows` rows that has a
  // change in it (from its first changed row to its last, its leftmost change to its
  // rightmost), top to bottom.
  void bands(int rows, std::vector<PixelRect>* out) const;

 private:
  bool known_ = false;
  int width_ = 0, height_ = 0;
  bool values_ = false, five_six_five_ = false;
  uint32_t colours_[256] = {};
  std::vector<uint8_t> copy_;  // the picture last seen, as its bytes
  std::vector<Span> spans_;
};

// Keeps `pixels` (width x height words, row 0 first) equal to the picture in words, converting
// only what `changes` (updated with this picture) found changed; resized to the picture as
// needed. Returns the smallest rectangle holding what was converted (empty: nothing changed).
PixelRect refresh_pixels(const ShownPicture& picture, const PictureChanges& changes,
                         WordOrder order, std::vector<uint32_t>* pixels);

}  // namespace stand_in
