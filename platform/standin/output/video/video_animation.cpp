// Which pictures become which frames, and the pictures as the video carries them (see
// video.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/standin/output/video/video.h"

namespace stand_in {

namespace {

// The video begins again with a picture of another size until the pictures have kept one size
// for this many (as the GIF does): the full-screen program's window comes before its mode.
constexpr long settled_pictures = 30;

// Black, as the video carries it.
constexpr uint8_t black_y = 16, black_c = 128;

// A colour picture seldom has more than a few hundred colours: each is converted once, into a
// small table by a hash of the colour.
struct YccCache {
  static constexpr int bits = 12;
  uint32_t key[1 << bits] = {};  // the colour + 1 (0: empty)
  Ycc value[1 << bits] = {};
  Ycc of(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    uint32_t slot = (rgb * 2654435761u) >> (32 - bits);
    if (key[slot] != rgb + 1) {
      key[slot] = rgb + 1;
      value[slot] = ycc_of(rgb);
    }
    return value[slot];
  }
};

// Row r of the picture, given its pixels' Y'CbCr by `at`, into rows 2r and 2r + 1 of the image.
template <typename At>
void scale_rows(int width, int height, VideoImage* out, At at) {
  const size_t w = static_cast<size_t>(width), big = 2 * w;
  for (int r = 0; r < height; ++r) {
    uint8_t* y = out->y.data() + static_cast<size_t>(2 * r) * big;
    uint8_t* cb = out->cb.data() + static_cast<size_t>(r) * w;
    uint8_t* cr = out->cr.data() + static_cast<size_t>(r) * w;
    for (size_t c = 0; c < w; ++c) {
      Ycc p = at(static_cast<size_t>(r) * w + c);
      y[2 * c] = y[2 * c + 1] = p.y;
      cb[c] = p.cb;
      cr[c] = p.cr;
    }
    std::memcpy(y + big, y, big);
  }
}

}  // namespace

bool video_format_of(const std::string& path, VideoFormat* format) {
  auto ends_with = [&path](const char* ext) {
    size_t n = std::strlen(ext);
    if (path.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = path[path.size() - n + i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ext[i]) return false;
    }
    return true;
  };
  if (ends_with(".mp4")) return *format = VideoFormat::mp4, true;
  if (ends_with(".webm")) return *format = VideoFormat::webm, true;
  return false;
}

long video_first_frame(long picture, int rate_hz) {
  // Frame k begins at k / 60 s, picture n at (n - 1) / R s.
  long long t = static_cast<long long>(video_frame_rate) * (picture - 1);
  return static_cast<long>((t + rate_hz - 1) / rate_hz);
}

void VideoImage::resize(int w, int h) {
  width = w;
  height = h;
  y.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  cb.resize(static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2));
  cr.resize(cb.size());
}

Ycc ycc_of(uint32_t rgb) {
  // BT.709 in the limited range the players expect: Y' 16 to 235, Cb and Cr 16 to 240.
  const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  double r = (rgb >> 16 & 0xFF) / 255.0, g = (rgb >> 8 & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
  double luma = kr * r + kg * g + kb * b;
  auto level = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return {level(16 + 219 * luma), level(128 + 224 * (b - luma) / (2 * (1 - kb))),
          level(128 + 224 * (r - luma) / (2 * (1 - kr)))};
}

void video_image_of(const uint32_t* rgb, int width, int height, VideoImage* out) {
  static YccCache cache;
  out->resize(width * video_scale, height * video_scale);
  scale_rows(width, height, out, [rgb](size_t i) { return cache.of(rgb[i]); });
}

void video_image_of(const uint8_t* indices, const uint32_t palette[256], int width, int height,
                    VideoImage* out) {
  Ycc table[256];
  for (int i = 0; i < 256; ++i) table[i] = ycc_of(palette[i]);
  out->resize(width * video_scale, height * video_scale);
  scale_rows(width, height, out, [indices, &table](size_t i) { return table[indices[i]]; });
}

VideoAnimation::VideoAnimation(std::unique_ptr<VideoSink> sink, int rate_hz, long first_picture,
                               std::string maker)
    : sink_(std::move(sink)), rate_hz_(rate_hz > 0 ? rate_hz : 60), maker_(std::move(maker)) {
  figures_.first_picture = first_picture;
}

bool VideoAnimation::fail() {
  failed_ = true;
  sink_->abandon();
  return false;
}

bool VideoAnimation::add_colours(long n, int width, int height, const uint32_t* rgb) {
  if (failed_ || finished_ || width <= 0 || height <= 0) return !failed_;
  video_image_of(rgb, width, height, &incoming_);
  return take(n, incoming_.width, incoming_.height);
}

bool VideoAnimation::add_indexed(long n, int width, int height, const uint8_t* indices,
                                 const uint32_t palette[256]) {
  if (failed_ || finished_ || width <= 0 || height <= 0) return !failed_;
  video_image_of(indices, palette, width, height, &incoming_);
  return take(n, incoming_.width, incoming_.height);
}

bool VideoAnimation::take(long n, int width, int height) {
  ++figures_.pictures;
  bool resized = width != width_ || height != height_;
  if (!begun_ || (resized && same_size_ < settled_pictures)) {
    // The first picture, or another size before the pictures settled: the video begins (again)
    // with this one.
    if (begun_) sink_->abandon();
    begun_ = have_held_ = false;
    width_ = width;
    height_ = height;
    same_size_ = 0;
    figures_.frames = 0;
    figures_.first_picture = n;
    std::string comment =
        maker_ + ": pictures from " + std::to_string(n) + " at " + std::to_string(rate_hz_) + " Hz";
    if (!sink_->begin(width_, height_, comment)) return fail();
    begun_ = true;
    resized = false;
  }
  ++same_size_;
  if (have_held_ && !emit_held(video_first_frame(held_number_ + 1, rate_hz_) -
                               video_first_frame(held_number_, rate_hz_)))
    return false;
  if (resized) {
    // Once the video has its size, a picture of another is shown from the top left corner, cut
    // or filled with black (the programs keep one size once they show their walk).
    fitted_.resize(width_, height_);
    std::fill(fitted_.y.begin(), fitted_.y.end(), black_y);
    std::fill(fitted_.cb.begin(), fitted_.cb.end(), black_c);
    std::fill(fitted_.cr.begin(), fitted_.cr.end(), black_c);
    auto copy = [](const std::vector<uint8_t>& from, int from_w, int from_h,
                   std::vector<uint8_t>& to, int to_w, int to_h) {
      int w = std::min(from_w, to_w), h = std::min(from_h, to_h);
      for (int r = 0; r < h; ++r)
        std::memcpy(to.data() + static_cast<size_t>(r) * static_cast<size_t>(to_w),
                    from.data() + static_cast<size_t>(r) * static_cast<size_t>(from_w),
                    static_cast<size_t>(w));
    };
    copy(incoming_.y, width, height, fitted_.y, width_, height_);
    copy(incoming_.cb, width / 2, height / 2, fitted_.cb, width_ / 2, height_ / 2);
    copy(incoming_.cr, width / 2, height / 2, fitted_.cr, width_ / 2, height_ / 2);
    std::swap(held_, fitted_);
  } else {
    std::swap(held_, incoming_);
  }
  held_number_ = n;
  have_held_ = true;
  return true;
}

bool VideoAnimation::emit_held(long frames) {
  for (long i = 0; i < frames; ++i) {
    if (!sink_->frame(held_)) return fail();
    ++figures_.frames;
  }
  return true;
}

bool VideoAnimation::finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (failed_) return false;
  if (!begun_) {
    sink_->error = "no picture was shown";
    return fail();
  }
  // The last picture stays for its time, and at least one frame.
  long frames =
      video_first_frame(held_number_ + 1, rate_hz_) - video_first_frame(held_number_, rate_hz_);
  if (have_held_ && !emit_held(std::max(frames, 1L))) return false;
  have_held_ = false;
  return sink_->end() || fail();
}

}  // namespace stand_in
