// A small program on the stand-in for the SDL2 host's tests: one captioned window whose
// client area shows a known 640 x 400 picture through an identity palette, and a log line on
// standard output for every message the tests look for.
//
//   sdl_host_probe TAG          waits in GetMessageA between messages (idle)
//   sdl_host_probe TAG present  repaints the picture as fast as the host lets it
//
// The key P animates the palette (every colour of our own moves one entry on) without a
// repaint, as palette animation does; the key M shows a message box (its texts in the Western
// code page) and logs its answer once it is dismissed.
// TAG goes into the caption so a test finds its own window.
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/program_help.h"
#include "platform/windows.h"

const char program_help_text[] = "sdl_host_probe TAG [present]\n";

namespace {

constexpr int width = 640;
constexpr int height = 400;

struct Probe {
  HPALETTE palette = nullptr;
  BYTE bits[width * height];
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info;
  bool presenting = false;
  long paints = 0;
};
Probe probe;

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The static colours where the system has them, the rest colours of our own that must each
// take their own system entry: an identity palette.
void make_picture() {
  LOGPALETTE* lp =
      static_cast<LOGPALETTE*>(LocalAlloc(LPTR, sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)));
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  GetSystemPaletteEntries(GetDC(nullptr), 0, 256, lp->palPalEntry);
  for (int i = 10; i < 246; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i * 53), static_cast<BYTE>(i * 101 + 40),
                                      static_cast<BYTE>(i * 197 + 90), PC_RESERVED};
  probe.palette = CreatePalette(lp);
  probe.info.header = BITMAPINFOHEADER{};
  probe.info.header.biSize = sizeof(BITMAPINFOHEADER);
  probe.info.header.biWidth = width;
  probe.info.header.biHeight = -height;
  probe.info.header.biPlanes = 1;
  probe.info.header.biBitCount = 8;
  probe.info.header.biCompression = BI_RGB;
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = lp->palPalEntry[i];
    probe.info.colours[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
  }
  LocalFree(lp);
  // One-pixel detail everywhere, so any scaling or offset shows.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      probe.bits[y * width + x] = static_cast<BYTE>((x * 3) ^ (y * 5));
}

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  SelectPalette(dc, probe.palette, FALSE);
  RealizePalette(dc);
  SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, probe.bits,
                    reinterpret_cast<const BITMAPINFO*>(&probe.info), DIB_RGB_COLORS);
  EndPaint(window, &ps);
  if (probe.paints++ == 0) log_line("painted");
}

void animate() {
  PALETTEENTRY entries[236];
  for (int i = 0; i < 236; ++i) {
    const RGBQUAD& q = probe.info.colours[10 + (i + 1) % 236];
    entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, PC_RESERVED};
  }
  AnimatePalette(probe.palette, 10, 236, entries);
  log_line("animated");
}

// Client coordinates as the platform packs them: 16 signed bits each.
int low_signed(LPARAM l) { return static_cast<int>(static_cast<int16_t>(LOWORD(l))); }
int high_signed(LPARAM l) { return static_cast<int>(static_cast<int16_t>(HIWORD(l))); }

LRESULT probe_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      log_line("pointer %04x %d %d %u", message, low_signed(lparam), high_signed(lparam),
               static_cast<unsigned>(wparam));
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      BYTE plain[256] = {}, shifted[256] = {};
      shifted[VK_SHIFT] = 0x80;
      WORD c = 0, s = 0;
      UINT scan = static_cast<UINT>(lparam >> 16) & 0xFF;
      int has_c = ToAscii(static_cast<UINT>(wparam), scan, plain, &c, 0);
      int has_s = ToAscii(static_cast<UINT>(wparam), scan, shifted, &s, 0);
      if (message == WM_KEYDOWN && wparam == 'P') animate();
      if (message == WM_KEYDOWN && wparam == 'M')
        log_line("box %d", MessageBoxA(window, "Texte \xE0 lire", "Nom fen\xEAtre", MB_OK));
      log_line("key %04x %02x repeat %d scan %02x char %d %d", message,
               static_cast<unsigned>(wparam), static_cast<int>(lparam >> 30 & 1), scan,
               has_c ? static_cast<int>(c) : -1, has_s ? static_cast<int>(s) : -1);
      return message == WM_SYSKEYDOWN || message == WM_SYSKEYUP
                 ? DefWindowProcA(window, message, wparam, lparam)
                 : 0;
    }
    case WM_ACTIVATEAPP:
      log_line("activate %d", static_cast<int>(wparam));
      return 0;
    case WM_CLOSE:
      log_line("close");
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  std::string line = command_line ? command_line : "";
  std::string tag = line.substr(0, line.find(' '));
  probe.presenting = line.find(" present") != std::string::npos;
  make_picture();

  WNDCLASSA wc{};
  wc.lpfnWndProc = probe_procedure;
  wc.hInstance = instance;
  wc.lpszClassName = "korvath_probe";
  if (!RegisterClassA(&wc)) return 2;
  // The caption has the Western code page's e-circumflex (0xEA).
  std::string caption = "korvath probe fen\xEAtre " + tag;
  int frame_w = width + 7 * GetSystemMetrics(SM_CXBORDER);
  int frame_h = height + 6 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
  HWND window =
      CreateWindowExA(0, "korvath_probe", caption.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                      0, 0, frame_w, frame_h, nullptr, nullptr, instance, nullptr);
  if (!window) return 3;
  ShowWindow(window, show_command);
  UpdateWindow(window);

  MSG msg;
  if (!probe.presenting) {
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
  }
  auto start = std::chrono::steady_clock::now();
  long first = probe.paints;
  for (;;) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        log_line("presented %ld in %.3f s", probe.paints - first, seconds);
        return static_cast<int>(msg.wParam);
      }
      DispatchMessageA(&msg);
    }
    if (!IsWindow(window)) continue;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
}
