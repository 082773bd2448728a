// The SDL2 host's drawing into its window (see sdl.h): a renderer on a real graphics
// processor, else the picture scaled straight into the window's surface.
#include "platform/standin/host/sdl/sdl.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

namespace stand_in {

namespace {

// Whether the kernel shows a graphics device (a DRM card or render node). Without one the
// accelerated renderer could only be a software one.
bool machine_has_graphics_device() {
  DIR* folder = opendir("/dev/dri");
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder))
    found = found || !std::strncmp(entry->d_name, "card", 4) ||
            !std::strncmp(entry->d_name, "renderD", 7);
  closedir(folder);
  return found;
}

// Whether SDL's accelerated renderer would draw on a graphics processor. Asked once, on a
// hidden window of its own, since the answer does not change while the program runs; on a
// machine without a graphics device the answer is no without asking, which spares the start
// a window, a renderer and the loading of a graphics driver (about 50 ms under Xvfb).
bool graphics_processor_draws() {
  static int answer = -1;
  if (answer >= 0) return answer == 1;
  answer = 0;
  if (!machine_has_graphics_device()) return false;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  if (SDL_Renderer* r = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
    SDL_RendererInfo info;
    answer = 1;
    if (SDL_GetRendererInfo(r, &info) == 0 && std::strncmp(info.name, "opengl", 6) == 0) {
      // The renderer's context is current: ask the driver who draws.
      constexpr unsigned gl_renderer = 0x1F01;
      using GetString = const unsigned char* (*)(unsigned);
      auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned char* name = get_string ? get_string(gl_renderer) : nullptr;
      const char* text = name ? reinterpret_cast<const char*>(name) : "";
      for (const char* software :
           {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
        if (std::strstr(text, software)) answer = 0;
    }
    SDL_DestroyRenderer(r);
  }
  SDL_DestroyWindow(probe);
  return answer == 1;
}

bool is_xrgb(const SDL_Surface* s) {
  return s && (s->format->format == SDL_PIXELFORMAT_RGB888 ||
               s->format->format == SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

bool SdlScreen::attach(SDL_Window* window, bool want_vsync) {
  detach();
  window_ = window;
  // A renderer the user names in SDL_RENDER_DRIVER is taken as asked.
  bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  Uint32 vsync = want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (named || graphics_processor_draws()) {
    renderer_ = SDL_CreateRenderer(window, -1, (named ? 0 : SDL_RENDERER_ACCELERATED) | vsync);
  }
  if (!renderer_ && attach_surface()) return true;
  // A surface of another pixel layout: SDL's own software renderer converts.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    window_ = nullptr;
    return false;
  }
  SDL_RendererInfo info;
  // SDL's software renderer may claim vsync without waiting for the display.
  vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
           std::strcmp(info.name, "software") != 0;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  return true;
}

bool SdlScreen::attach_surface() {
  // The surface goes to the window as it is, not through a renderer of SDL's own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!is_xrgb(surface)) return false;
  drawn_surface_ = nullptr;
  vsync_ = false;
  return true;
}

void SdlScreen::detach() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  texture_w_ = texture_h_ = 0;
  renderer_ = nullptr;
  window_ = nullptr;
  drawn_surface_ = nullptr;
  vsync_ = false;
  changes_.forget();
  fill_state_.reset();
}

void SdlScreen::output_size(int* width, int* height) const {
  *width = *height = 0;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, width, height);
  } else if (window_) {
    if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
      *width = s->w;
      *height = s->h;
    }
  }
}

ViewRect SdlScreen::view() const {
  int w = 0, h = 0;
  output_size(&w, &h);
  return place(width_, height_, w, h);
}

void SdlScreen::show(const ShownPicture& picture, bool whole) {
  if (!window_) return;
  static const ShownPicture nothing;
  const ShownPicture& p =
      picture.width > 0 && picture.height > 0 && (picture.indices || picture.values) ? picture
                                                                                     : nothing;
  width_ = p.width;
  height_ = p.height;
  index_words(p, WordOrder::xrgb, &words_);
  changes_.update(p);
  if (renderer_)
    show_with_renderer(p);
  else
    show_on_surface(p, whole);
}

void SdlScreen::show_with_renderer(const ShownPicture& p) {
  if (texture_ && (texture_w_ != p.width || texture_h_ != p.height)) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (!texture_ && p.width > 0) {
    // RGB888 holds 0x00RRGGBB in a 32-bit word, as the words of WordOrder::xrgb are.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 p.width, p.height);
    texture_w_ = texture_ ? p.width : 0;
    texture_h_ = texture_ ? p.height : 0;
    // A new texture holds nothing yet.
    if (texture_) {
      changes_.forget();
      changes_.update(p);
    }
  }
  if (texture_ && changes_.any()) {
    PixelRect b = refresh_pixels(p, changes_, WordOrder::xrgb, &texture_pixels_);
    size_t w = static_cast<size_t>(p.width);
    SDL_Rect rect{b.x, b.y, b.w, b.h};
    if (SDL_UpdateTexture(
            texture_, &rect,
            texture_pixels_.data() + static_cast<size_t>(b.y) * w + static_cast<size_t>(b.x),
            static_cast<int>(w * 4)) != 0)
      changes_.forget();  // tried again in full with the next picture
  }
  // Presented even when nothing changed: with vsync the present is what waits for the display.
  SDL_RenderClear(renderer_);
  if (texture_) copy_to_view(view());
  SDL_RenderPresent(renderer_);
}

void SdlScreen::present_again() {
  if (!renderer_) return;  // the window's surface stays as it is without presenting
  // What a present leaves behind is undefined: draw it all again.
  SDL_RenderClear(renderer_);
  if (texture_ && width_ > 0) copy_to_view(view());
  SDL_RenderPresent(renderer_);
}

// Nearest-pixel scaling in one pass: a whole factor puts each colour on a block of factor x
// factor pixels; a picture shrunk to fit takes its columns and rows through tables, and is
// drawn again in full whenever anything in it changed.
void SdlScreen::show_on_surface(const ShownPicture& p, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!is_xrgb(surface)) return;
  ViewRect v = place(p.width, p.height, surface->w, surface->h);
  bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return;
  // A surface made anew may sit where the last one was, so its size counts too.
  bool fresh = surface != drawn_surface_ || surface->w != drawn_w_ || surface->h != drawn_h_ ||
               !(v == drawn_view_);
  if (fresh) {
    SDL_FillRect(surface, nullptr, 0);
    drawn_surface_ = surface;
    drawn_w_ = surface->w;
    drawn_h_ = surface->h;
    drawn_view_ = v;
    column_source_.resize(static_cast<size_t>(std::max(v.w, 0)));
    for (int x = 0; x < v.w; ++x)
      column_source_[static_cast<size_t>(x)] =
          static_cast<int>(static_cast<int64_t>(x) * p.width / v.w);
  }
  if (fresh || whole) {
    // The surface holds none of the picture yet, or may not (the window was exposed).
    changes_.forget();
    changes_.update(p);
  }
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  size_t pitch = static_cast<size_t>(surface->pitch) / 4;
  auto out_row = [&](int y) {
    return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(v.y + y) *
                                                    static_cast<size_t>(surface->pitch)) +
           v.x;
  };
  int factor = p.width > 0 ? v.w / p.width : 0;
  bool scaled = factor >= 1 && v.w == p.width * factor && v.h == p.height * factor;
  PixelRect filled;
  if (fill_ && !scaled) {
    filled = fill_on_surface(p, v, out_row(0), pitch, fresh || whole);
  } else if (scaled) {
    for (const PictureChanges::Span& s : changes_.spans())
      put_span(p, words_, WordOrder::xrgb, s.y, s.x0, s.x1, out_row(s.y * factor) + s.x0 * factor,
               pitch, factor, true);
    display_writes_done();
  } else if (changes_.any()) {
    for (int y = 0; y < v.h; ++y) {
      size_t row = static_cast<size_t>(static_cast<int64_t>(y) * p.height / v.h) *
                   static_cast<size_t>(p.width);
      uint32_t* o = out_row(y);
      for (int x = 0; x < v.w; ++x) {
        size_t from = row + static_cast<size_t>(column_source_[static_cast<size_t>(x)]);
        o[x] = p.indices ? words_.words[p.indices[from]]
                         : value_colour(p.values[from], p.five_six_five);
      }
    }
  }
  if (locked) SDL_UnlockSurface(surface);
  if (fresh || whole || (!scaled && !fill_ && changes_.any())) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (fill_ && !scaled) {
    SDL_Rect r{filled.x, filled.y, filled.w, filled.h};
    if (r.w > 0 && r.h > 0) SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    return;
  }
  if (!changes_.any()) return;  // the same picture: the display keeps what it has
  // Bands of 16 picture rows: few enough rectangles for the display, and close to the
  // changed pixels.
  changes_.bands(16, &bands_);
  update_rects_.clear();
  for (const PixelRect& b : bands_)
    update_rects_.push_back({v.x + b.x * factor, v.y + b.y * factor, b.w * factor, b.h * factor});
  SDL_UpdateWindowSurfaceRects(window_, update_rects_.data(),
                               static_cast<int>(update_rects_.size()));
}

}  // namespace stand_in
