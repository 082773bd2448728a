// How the SDL2 host puts a picture into its window: the picture's colours, scaled by whole
// factors (see sdl_view.h) with black around it.
//
// Two ways, chosen when a window is attached. With a graphics driver that draws on a graphics
// processor, an SDL renderer scales a streaming texture. Without one (a driver that rasterizes
// on the processor, as under a virtual X server, or none), the picture is scaled straight into
// the window's own surface in one pass, which costs a fraction of going through a renderer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/standin/host/sdl/sdl_view.h"

namespace stand_in {

// A picture as the desktop holds it: width x height pixels, row 0 first, given one of three
// ways: bytes or 32-bit values whose low byte is an index into `colours` (256 entries), or
// colours 0x00RRGGBB themselves.
struct SdlPicture {
  int width = 0, height = 0;
  const uint8_t* indices = nullptr;
  const uint32_t* values = nullptr;
  const uint32_t* rgb = nullptr;
  const uint32_t* colours = nullptr;
};

class SdlScreen {
 public:
  SdlScreen() = default;
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;
  ~SdlScreen() { detach(); }

  // want_vsync: presents may wait for the display. False (SDL_GetError tells) when the window
  // can be drawn into in neither way.
  bool attach(SDL_Window* window, bool want_vsync);
  void detach();
  bool attached() const { return window_ != nullptr; }

  // Draws the picture and presents it; a picture with no pixels shows black. The pixels are
  // read during the call only.
  void show(const SdlPicture& picture);

  // Presents the picture last shown once more: a frame held for another refresh.
  void present_again();

  int picture_width() const { return width_; }
  int picture_height() const { return height_; }

  // Presents wait for the display's refresh.
  bool vsync() const { return vsync_; }

  // Where the picture is, and the size of the drawing area, in output pixels.
  ViewRect view() const;
  void output_size(int* width, int* height) const;

 private:
  bool attach_surface();
  // Row y of the picture in colours, into `out` (width entries).
  static void colour_row(const SdlPicture& p, int y, uint32_t* out);
  void show_on_surface(const SdlPicture& p);
  void show_with_renderer(const SdlPicture& p);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool vsync_ = false;
  int width_ = 0, height_ = 0;  // of the picture last shown
  // The surface way: what the surface held last, so the black around the picture is drawn
  // only when the surface or the picture's place changes.
  SDL_Surface* drawn_surface_ = nullptr;
  ViewRect drawn_view_;
  std::vector<int> column_source_;
  std::vector<uint32_t> row_;  // one picture row in colours
};

}  // namespace stand_in
