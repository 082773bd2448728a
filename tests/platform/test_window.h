// Helpers of the stand-in tests: a plain top-level window with a 640 x 400 client area, logical
// palettes from a list of entries, and the desktop's system palette.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace wing_test {

inline LRESULT plain_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// A fresh stand-in with these settings and a shown window.
inline HWND reset_with_window(const stand_in::DesktopSettings& settings = {}) {
  stand_in_testing::reset(settings);
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_procedure;
  wc.lpszClassName = "PlainWindow";
  RegisterClassA(&wc);
  // 7 border pixels across, 6 down plus the caption, around a 640 x 400 client area.
  HWND w = CreateWindowExA(0, "PlainWindow", "plain", WS_SYSMENU, 0, 0,
                           640 + 7 * GetSystemMetrics(SM_CXBORDER),
                           400 + 6 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION),
                           nullptr, nullptr, nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  return w;
}

inline HPALETTE make_palette(const std::vector<PALETTEENTRY>& entries) {
  std::vector<unsigned char> storage(offsetof(LOGPALETTE, palPalEntry) +
                                     entries.size() * sizeof(PALETTEENTRY));
  LOGPALETTE header{};
  header.palVersion = 0x300;
  header.palNumEntries = static_cast<WORD>(entries.size());
  std::memcpy(storage.data(), &header, offsetof(LOGPALETTE, palPalEntry));
  std::memcpy(storage.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(),
              entries.size() * sizeof(PALETTEENTRY));
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(storage.data()));
}

inline stand_in::Rgb system_entry(int i) { return stand_in::desktop().system_palette[i]; }

inline int count_messages(UINT message) {
  int n = 0;
  for (const auto& m : stand_in_testing::message_log()) n += m.message == message;
  return n;
}

}  // namespace wing_test
