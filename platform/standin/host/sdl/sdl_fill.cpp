// The "fill" way's geometry and its one-pass scale (see sdl_fill.h).
#include "platform/standin/host/sdl/sdl_fill.h"

#include <algorithm>
#include <cstring>

namespace stand_in {

// Places a picture in an output and scales it so that blocks stay sharp and only their edges
// blend. A view from fill_picture and a whole factor from fill_factor go into fill_axis, which
// makes one table per axis for fill_rows to mix by. SdlScreen's surface way keeps those tables and
// the converted colours in FillState and redraws only the span a change touches; its renderer way
// keeps a target texture there. set_fill picks the geometry that place uses, so it has to run
// before the view is worked out.
ShowWay full_screen_way(const char* value, std::string* message) {
  if (!value || !*value || !std::strcmp(value, "fill")) return ShowWay::fill;
  if (!std::strcmp(value, "sharp")) return ShowWay::sharp;
  *message = std::string("KORVATH_FULL_SCREEN=") + value + " is neither fill nor sharp";
  return ShowWay::fill;
}

const char* way_name(ShowWay way) { return way == ShowWay::fill ? "fill" : "sharp"; }

ViewRect fill_picture(int pic_w, int pic_h, int out_w, int out_h) {
  ViewRect r;
  if (pic_w <= 0 || pic_h <= 0 || out_w <= 0 || out_h <= 0) return r;
  // Compares the proportions by cross-multiplying, in 64 bits so the products cannot overflow. A
  // 640x400 picture in 1920x1080 gives 768000 against 691200, so the height limits: r.h = 1080,
  // r.w = 1080 * 640 / 400 = 1728, and r.x = 96.
  if (static_cast<int64_t>(out_w) * pic_h <= static_cast<int64_t>(out_h) * pic_w) {
    r.w = out_w;
    r.h = std::max(1, static_cast<int>(static_cast<int64_t>(out_w) * pic_h / pic_w));
  } else {
    r.h = out_h;
    r.w = std::max(1, static_cast<int>(static_cast<int64_t>(out_h) * pic_w / pic_h));
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

int fill_factor(int pic_w, int pic_h, const ViewRect& view) {
  if (pic_w <= 0 || pic_h <= 0) return 1;
  // Division rounded up on each axis: a 1728x1080 view of 640x400 gives 3 and 3, so the second
  // step shrinks 1920x1200 and never enlarges.
  int fx = (view.w + pic_w - 1) / pic_w, fy = (view.h + pic_h - 1) / pic_h;
  return std::max(1, std::max(fx, fy));
}

void fill_axis(int pic, int factor, int view, FillAxis* out) {
  out->a.assign(static_cast<size_t>(std::max(view, 0)), 0);
  out->b.assign(out->a.size(), 0);
  out->share.assign(out->a.size(), 0);
  if (pic <= 0 || factor <= 0 || view <= 0) return;
  int64_t size = static_cast<int64_t>(pic) * factor;
  for (int i = 0; i < view; ++i) {
    // u in 256ths: ((2i + 1) * size / (2 * view) - 1/2) * 256, rounded down.
    int64_t u =
        (2 * static_cast<int64_t>(i) + 1) * size * 256 / (2 * static_cast<int64_t>(view)) - 128;
    // Takes effect only when the view is larger than size, which fill_factor's result rules out;
    // it keeps the indices inside the picture for other factors.
    u = std::clamp<int64_t>(u, 0, (size - 1) * 256);
    int64_t p = u >> 8, q = std::min(p + 1, size - 1);
    size_t k = static_cast<size_t>(i);
    out->a[k] = static_cast<int>(p / factor);
    out->b[k] = static_cast<int>(q / factor);
    // With pic 640, factor 3 and view 1728, i = 1 gives u = 298: samples 1 and 2 lie in block 0,
    // so the share is 0. i = 2 gives u = 583: samples 2 and 3 straddle blocks 0 and 1, with share
    // 583 - 512 = 71.
    out->share[k] = out->a[k] == out->b[k] ? 0 : static_cast<uint16_t>(u & 255);
  }
}

namespace {

// One channel of the four colours: across each row, then down, as sdl_fill.h says.
inline uint32_t mix(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t sx, uint32_t sy,
                    int shift) {
  uint32_t t = (tl >> shift & 255) * (256 - sx) + (tr >> shift & 255) * sx;
  uint32_t b = (bl >> shift & 255) * (256 - sx) + (br >> shift & 255) * sx;
  // The largest sum, 255 * 65536 + 32768, fits in 32 bits and shifts down to 255, so no channel
  // spills into its neighbour.
  return (t * (256 - sy) + b * sy + 32768) >> 16;
}

}  // namespace

void fill_rows(const uint32_t* picture, int pic_w, const FillAxis& columns, const FillAxis& rows,
               int x0, int x1, int y0, int y1, uint32_t* out, size_t pitch) {
  for (int y = y0; y < y1; ++y, out += pitch) {
    size_t ky = static_cast<size_t>(y);
    const uint32_t* top = picture + static_cast<size_t>(rows.a[ky]) * static_cast<size_t>(pic_w);
    const uint32_t* bottom = picture + static_cast<size_t>(rows.b[ky]) * static_cast<size_t>(pic_w);
    uint32_t sy = rows.share[ky];
    uint32_t* o = out;
    for (int x = x0; x < x1; ++x, ++o) {
      size_t kx = static_cast<size_t>(x);
      int ca = columns.a[kx], cb = columns.b[kx];
      uint32_t sx = columns.share[kx];
      if (sx == 0 && sy == 0) {
        *o = top[ca];  // inside a block: the picture pixel's own colour
        continue;
      }
      uint32_t tl = top[ca], tr = top[cb], bl = bottom[ca], br = bottom[cb];
      *o = mix(tl, tr, bl, br, sx, sy, 16) << 16 | mix(tl, tr, bl, br, sx, sy, 8) << 8 |
           mix(tl, tr, bl, br, sx, sy, 0);
    }
  }
}

// ---- SdlScreen's fill way ------------------------------------------------------------------------

struct FillState {
  // The surface way: the picture's colours, kept where they changed, and the tables of the
  // view they were made for.
  std::vector<uint32_t> colours;
  FillAxis columns, rows;
  int pic_w = 0, pic_h = 0;
  ViewRect view;
  // The renderer way: the first step's picture, scaled linearly by the renderer.
  SDL_Texture* target = nullptr;
  int target_w = 0, target_h = 0;
  // The texture belongs to the renderer that made it, so this state must be released while that
  // renderer still exists.
  ~FillState() {
    if (target) SDL_DestroyTexture(target);
  }
};

void SdlScreen::set_fill(bool fill) {
  if (fill == fill_) return;
  fill_ = fill;
  if (!fill) fill_state_.reset();
  // The picture moves: the surface way draws it all again at its new place.
  drawn_surface_ = nullptr;
}

ViewRect SdlScreen::place(int pic_w, int pic_h, int out_w, int out_h) const {
  return fill_ ? fill_picture(pic_w, pic_h, out_w, out_h) : fit_picture(pic_w, pic_h, out_w, out_h);
}

PixelRect SdlScreen::fill_on_surface(const ShownPicture& p, const ViewRect& v, uint32_t* first,
                                     size_t pitch, bool all) {
  if (!fill_state_) fill_state_ = std::make_shared<FillState>();
  FillState& f = *fill_state_;
  if (f.pic_w != p.width || f.pic_h != p.height || !(f.view == v)) {
    int factor = fill_factor(p.width, p.height, v);
    fill_axis(p.width, factor, v.w, &f.columns);
    fill_axis(p.height, factor, v.h, &f.rows);
    f.pic_w = p.width;
    f.pic_h = p.height;
    f.view = v;
    all = true;
  }
  // Without `all`, changes_ is used as the caller left it, so it must already have been updated
  // for p.
  if (all) {
    changes_.forget();
    changes_.update(p);
  }
  PixelRect changed = refresh_pixels(p, changes_, WordOrder::xrgb, &f.colours);
  if (changed.w <= 0 || changed.h <= 0 || v.w <= 0 || v.h <= 0) return {};
  // The output pixels that take a changed picture pixel: the tables only grow along the axis.
  auto span = [](const FillAxis& axis, int from, int to, int* lo, int* hi) {
    // Starts at the first output pixel whose b reaches `from` and stops at the first whose a
    // reaches `to`, so blended edges are included. In the 640 to 1728 example, a change to picture
    // column 1 alone redraws output columns 2 to 5.
    int n = static_cast<int>(axis.a.size());
    *lo = 0;
    while (*lo < n && axis.b[static_cast<size_t>(*lo)] < from) ++*lo;
    *hi = *lo;
    while (*hi < n && axis.a[static_cast<size_t>(*hi)] < to) ++*hi;
  };
  int x0, x1, y0, y1;
  span(f.columns, changed.x, changed.x + changed.w, &x0, &x1);
  span(f.rows, changed.y, changed.y + changed.h, &y0, &y1);
  fill_rows(f.colours.data(), p.width, f.columns, f.rows, x0, x1, y0, y1,
            first + static_cast<size_t>(y0) * pitch + static_cast<size_t>(x0), pitch);
  return {v.x + x0, v.y + y0, x1 - x0, y1 - y0};
}

void SdlScreen::copy_to_view(const ViewRect& v) {
  SDL_Rect dst{v.x, v.y, v.w, v.h};
  int factor = fill_factor(width_, height_, v);
  // At an exact multiple the first step already has the view's size, so a single copy will do.
  bool whole = v.w == width_ * factor && v.h == height_ * factor;
  if (!fill_ || whole || !SDL_RenderTargetSupported(renderer_)) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    return;
  }
  if (!fill_state_) fill_state_ = std::make_shared<FillState>();
  FillState& f = *fill_state_;
  int tw = width_ * factor, th = height_ * factor;
  if (f.target && (f.target_w != tw || f.target_h != th)) {
    SDL_DestroyTexture(f.target);
    f.target = nullptr;
  }
  if (!f.target) {
    f.target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, tw, th);
    // Without a target texture the picture is still shown, straight from texture_ in one step.
    if (!f.target) {
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      return;
    }
    SDL_SetTextureScaleMode(f.target, SDL_ScaleModeLinear);
    f.target_w = tw;
    f.target_h = th;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(renderer_, f.target);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  // The target must be unbound before the last copy, which reads from it and has to land in the
  // window's output.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, f.target, nullptr, &dst);
}

}  // namespace stand_in
