// Which pictures go into the GIF, for how long, which part of each and with which table
// (see gif.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/standin/output/gif/gif.h"

namespace stand_in {

namespace {

// A GIF delay is 16 bits of hundredths; longer runs of one picture take several frames.
constexpr long max_delay_ticks = 65534 / gif_tick_cs;

// A colour no picture has (the top byte is never set), so the first frame is drawn whole.
constexpr uint32_t nothing_shown = 0xFF000000u;

// The file begins once the pictures have kept one size for this many: the full-screen program
// shows its window for a few pictures before its display mode, and the GIF is of the mode's.
constexpr long settled_pictures = 30;

}  // namespace

long gif_first_tick(long picture, int rate_hz) {
  // Tick k begins at k * 2 / 100 s, picture n at (n - 1) / R s.
  long long t = 50LL * (picture - 1);
  return static_cast<long>((t + rate_hz - 1) / rate_hz);
}

GifAnimation::GifAnimation(std::unique_ptr<GifSink> sink, int rate_hz, long first_picture,
                           std::string maker)
    : sink_(std::move(sink)),
      rate_hz_(rate_hz > 0 ? rate_hz : 60),
      first_picture_(first_picture),
      maker_(std::move(maker)) {}

const std::string& GifAnimation::error() const { return sink_->error; }

GifAnimation::Shown GifAnimation::sized(int width, int height) {
  Shown p;
  p.width = width;
  p.height = height;
  p.indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  p.rgb.resize(p.indices.size());
  return p;
}

bool GifAnimation::fail() {
  failed_ = true;
  sink_->abandon();
  return false;
}

bool GifAnimation::add_indexed(long n, int width, int height, const uint8_t* indices,
                               const uint32_t palette[256]) {
  if (failed_ || finished_ || width <= 0 || height <= 0) return !failed_;
  Shown p = sized(width, height);
  size_t count = p.indices.size();
  std::copy(indices, indices + count, p.indices.begin());
  std::memcpy(p.palette, palette, sizeof p.palette);
  for (size_t i = 0; i < count; ++i) p.rgb[i] = palette[p.indices[i]];
  return take(n, std::move(p));
}

bool GifAnimation::add_colours(long n, int width, int height, const uint32_t* rgb) {
  if (failed_ || finished_ || width <= 0 || height <= 0) return !failed_;
  Shown p = sized(width, height);
  size_t count = p.indices.size();
  std::copy(rgb, rgb + count, p.rgb.begin());
  // The shared indices while they last; a picture with a colour that finds no room gets a
  // table of its own, of its first 256 colours (the rest shown as the nearest of those).
  bool shared = true;
  for (size_t i = 0; i < count && shared; ++i) {
    uint32_t c = rgb[i] & 0xFFFFFF;
    auto it = colour_index_.find(c);
    if (it == colour_index_.end()) {
      if (colour_index_.size() == 256) {
        shared = false;
        break;
      }
      int index = static_cast<int>(colour_index_.size());
      colour_table_[index] = c;
      it = colour_index_.emplace(c, index).first;
    }
    p.indices[i] = static_cast<uint8_t>(it->second);
  }
  if (shared) {
    std::memcpy(p.palette, colour_table_, sizeof p.palette);
    return take(n, std::move(p));
  }
  std::unordered_map<uint32_t, int> own;
  int used = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = rgb[i] & 0xFFFFFF;
    auto it = own.find(c);
    if (it == own.end()) {
      if (used < 256) {
        p.palette[used] = c;
        it = own.emplace(c, used++).first;
      } else {
        if (!told_too_many_colours_) {
          std::fprintf(stderr,
                       "korvath: a picture has more than 256 colours; the GIF shows the "
                       "nearest of 256\n");
          told_too_many_colours_ = true;
        }
        int best = 0;
        long best_distance = -1;
        for (int k = 0; k < 256; ++k) {
          long dr = static_cast<long>(c >> 16) - static_cast<long>(p.palette[k] >> 16);
          long dg = static_cast<long>(c >> 8 & 0xFF) - static_cast<long>(p.palette[k] >> 8 & 0xFF);
          long db = static_cast<long>(c & 0xFF) - static_cast<long>(p.palette[k] & 0xFF);
          long d = dr * dr + dg * dg + db * db;
          if (best_distance < 0 || d < best_distance) best = k, best_distance = d;
        }
        it = own.emplace(c, best).first;
      }
    }
    p.indices[i] = static_cast<uint8_t>(it->second);
    p.rgb[i] = p.palette[it->second];
  }
  return take(n, std::move(p));
}

bool GifAnimation::take(long n, Shown&& picture) {
  ++figures_.pictures;
  if (!begun_ && (picture.width != size_width_ || picture.height != size_height_)) {
    // Another size before the file began: the GIF begins again, with this picture.
    waiting_.clear();
    have_latest_ = have_held_ = false;
    width_ = height_ = 0;
    canvas_.clear();
    std::fill(std::begin(global_used_), std::end(global_used_), false);
    first_picture_ = n;
    same_size_ = 0;
    size_width_ = picture.width;
    size_height_ = picture.height;
  }
  ++same_size_;
  if (have_latest_) {
    long ticks =
        gif_first_tick(latest_number_ + 1, rate_hz_) - gif_first_tick(latest_number_, rate_hz_);
    if (!show_for(std::move(latest_), ticks)) return false;
  }
  latest_ = std::move(picture);
  latest_number_ = n;
  have_latest_ = true;
  if (!begun_ && same_size_ >= settled_pictures && width_ > 0) return begin_file();
  return true;
}

bool GifAnimation::begin_file() {
  std::string comment = maker_ + ": pictures from " + std::to_string(first_picture_) + " at " +
                        std::to_string(rate_hz_) + " Hz";
  if (!sink_->begin(width_, height_, comment)) return fail();
  begun_ = true;
  for (const GifImage& image : waiting_)
    if (!sink_->image(image)) return fail();
  waiting_.clear();
  return true;
}

bool GifAnimation::deliver(GifImage&& image) {
  if (!begun_) {
    waiting_.push_back(std::move(image));
    return true;
  }
  return sink_->image(image) || fail();
}

bool GifAnimation::show_for(Shown&& picture, long ticks) {
  if (ticks <= 0) return true;  // a picture that no tick falls on
  if (have_held_ && held_.width == picture.width && held_.height == picture.height &&
      held_.rgb == picture.rgb) {
    held_ticks_ += ticks;
    ++figures_.merged;
    return true;
  }
  if (have_held_ && !emit(held_, held_ticks_)) return false;
  held_ = std::move(picture);
  held_ticks_ = ticks;
  have_held_ = true;
  return true;
}

bool GifAnimation::emit(const Shown& given, long ticks) {
  if (width_ == 0) {
    width_ = given.width;
    height_ = given.height;
    canvas_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), nothing_shown);
  }
  // A picture of another size once the file has begun is shown from the top left corner, cut
  // or filled with its index 0 (the programs keep one size once they show their walk).
  Shown resized;
  const Shown* shown = &given;
  if (given.width != width_ || given.height != height_) {
    resized.width = width_;
    resized.height = height_;
    std::memcpy(resized.palette, given.palette, sizeof resized.palette);
    resized.indices.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    resized.rgb.assign(resized.indices.size(), given.palette[0]);
    for (int y = 0; y < std::min(height_, given.height); ++y)
      for (int x = 0; x < std::min(width_, given.width); ++x) {
        size_t from =
            static_cast<size_t>(y) * static_cast<size_t>(given.width) + static_cast<size_t>(x);
        size_t to = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        resized.indices[to] = given.indices[from];
        resized.rgb[to] = given.rgb[from];
      }
    shown = &resized;
  }
  const Shown& p = *shown;
  size_t w = static_cast<size_t>(width_);
  for (long left = ticks; left > 0;) {
    long now = std::min(left, max_delay_ticks);
    left -= now;
    // The rectangle of what changed on the canvas.
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (int y = 0; y < height_; ++y) {
      const uint32_t* was = canvas_.data() + static_cast<size_t>(y) * w;
      const uint32_t* is = p.rgb.data() + static_cast<size_t>(y) * w;
      int first = 0;
      while (first < width_ && was[first] == is[first]) ++first;
      if (first == width_) continue;
      int last = width_ - 1;
      while (was[last] == is[last]) --last;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last);
      y0 = std::min(y0, y);
      y1 = y;
    }
    if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: the frame only holds the time
    GifImage image;
    image.x = x0;
    image.y = y0;
    image.width = x1 - x0 + 1;
    image.height = y1 - y0 + 1;
    image.delay_cs = static_cast<int>(now * gif_tick_cs);
    image.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    bool used[256] = {};
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* from =
          p.indices.data() + static_cast<size_t>(y0 + y) * w + static_cast<size_t>(x0);
      uint8_t* to =
          image.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
      for (int x = 0; x < image.width; ++x) used[to[x] = from[x]] = true;
    }
    bool fits = true;
    for (int i = 0; i < 256 && fits; ++i)
      fits = !used[i] || !global_used_[i] || global_[i] == p.palette[i];
    if (fits) {
      for (int i = 0; i < 256; ++i)
        if (used[i]) global_used_[i] = true, global_[i] = p.palette[i];
    } else {
      image.local_table = true;
      std::memcpy(image.table, p.palette, sizeof image.table);
      ++figures_.local_tables;
    }
    if (!deliver(std::move(image))) return false;
    for (int y = y0; y <= y1; ++y)
      std::memcpy(canvas_.data() + static_cast<size_t>(y) * w + static_cast<size_t>(x0),
                  p.rgb.data() + static_cast<size_t>(y) * w + static_cast<size_t>(x0),
                  static_cast<size_t>(image.width) * 4);
    ++figures_.frames;
    figures_.pixels_written += static_cast<long long>(image.width) * image.height;
    figures_.pixels_whole += static_cast<long long>(width_) * height_;
  }
  return true;
}

bool GifAnimation::finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (failed_) return false;
  if (have_latest_) {
    // The last picture stays for its time, and at least one tick.
    long ticks =
        gif_first_tick(latest_number_ + 1, rate_hz_) - gif_first_tick(latest_number_, rate_hz_);
    have_latest_ = false;
    if (!show_for(std::move(latest_), std::max(ticks, 1L))) return false;
  }
  if (have_held_) {
    have_held_ = false;
    if (!emit(held_, held_ticks_)) return false;
  }
  if (!begun_) {
    if (width_ == 0) {
      sink_->error = "no picture was shown";
      return fail();
    }
    if (!begin_file()) return false;
  }
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = global_used_[i] ? global_[i] : 0;
  if (!sink_->end(table)) return fail();
  return true;
}

}  // namespace stand_in
