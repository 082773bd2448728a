// The stand-in's DirectDraw as the rest of the stand-in reaches it: the record of the display
// it drives and the focus change that loses its surfaces. The calls themselves are
// platform/ddraw.h. Internal to platform/standin/.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/windows.h"

namespace stand_in {

// The objects handed out (ddraw.cpp).
namespace directdraw {
class DrawObject;
class SurfaceObject;
class PaletteObject;
}  // namespace directdraw

// Frees an object DirectDraw handed out (ddraw.cpp): at its last Release, and when the record
// that owns it goes.
struct FreeDirectDrawObject {
  void operator()(directdraw::DrawObject* object) const;
  void operator()(directdraw::SurfaceObject* object) const;
  void operator()(directdraw::PaletteObject* object) const;
};
template <class T>
using DirectDrawOwned = std::unique_ptr<T, FreeDirectDrawObject>;

// The last display mode a program asked for (SetDisplayMode's arguments, failed or not).
struct DisplayModeRequest {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
};

// The whole chain in one record: every call reads and changes it.
struct DirectDrawDisplay {
  directdraw::DrawObject* object = nullptr;  // the one DirectDraw object of the process
  HWND exclusive_window = nullptr;           // set by an exclusive cooperative level
  int width = 0;                             // the display mode set, 0 while none
  int height = 0;
  DisplayModeRequest last_request;

  directdraw::SurfaceObject* primary = nullptr;
  directdraw::SurfaceObject* back = nullptr;  // null for a primary surface without a chain
  std::vector<uint8_t> pages[2];
  int front = 0;                    // index of the visible page
  bool locked[2] = {false, false};  // by page index
  bool lost = false;
  directdraw::PaletteObject* palette = nullptr;  // attached to the primary (holds a reference)

  // Every object handed out and not yet released; they go with the record.
  std::vector<DirectDrawOwned<directdraw::DrawObject>> objects;
  std::vector<DirectDrawOwned<directdraw::SurfaceObject>> surfaces;
  std::vector<DirectDrawOwned<directdraw::PaletteObject>> palettes;
};
DirectDrawDisplay& directdraw_display();

// Run by the window system after WM_ACTIVATEAPP was sent (user.h's follow_activation): the
// program has unlocked what it held; losing the focus loses the surfaces and gives the display
// back.
void directdraw_focus_changed(bool active);

}  // namespace stand_in
