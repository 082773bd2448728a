// The DirectDraw full-screen backend's own state and internal operations. The library reaches
// this backend only through the contract of zorv/zorv.h; this header is for the backend's
// files and its tests, which observe the state record and call the internal steps.
#pragma once

#include "platform/ddraw.h"
#include "zorv/backend.h"

// One instance, process-wide, from start-up to backend_shutdown.
struct DdrawBackend {
  HINSTANCE instance;
  LPDIRECTDRAW direct_draw;
  LPDIRECTDRAWSURFACE primary_surface;  // the visible page, with the back buffer attached
  LPDIRECTDRAWSURFACE back_buffer;      // the hidden page: the only one drawn into
  LPDIRECTDRAWPALETTE display_palette;  // attached to the primary surface
  int display_paused;                   // 1 while the program is not the active one
  unsigned char* locked_surface;        // what the back buffer's lock gave, for the unlock
  unsigned char* cached_work_pointer;   // handed out since the last present, while locked
};
extern DdrawBackend ddraw_backend;

// A sentence for a DirectDraw result code: "No error" for 0, "Unknown error" for a code the
// table does not know.
const char* dd_result_text(HRESULT result);
// Nothing for 0 (returns 0); otherwise a message box captioned `operation` with the sentence
// and the code in hexadecimal, owned by the focus window; returns the box's answer.
int report_dd_result(const char* operation, HRESULT result);

struct DdResultText {
  HRESULT code;
  const char* text;
};
extern const DdResultText dd_result_texts[];
extern const int dd_result_text_count;

int restore_surfaces();  // 1 when the primary surface (and with it the chain) is usable again
void flip_pages();
void sync_back_buffer();  // the back buffer becomes a copy of the visible page
void end_frame_access();  // unlocks the back buffer if locked; forgets the kept address
