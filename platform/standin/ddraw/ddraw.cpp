// The stand-in's DirectDraw: one DirectDraw object, the exclusive 8-bit display mode, a primary
// surface with one attached back buffer (two pages the display exchanges on every flip), and
// 8-bit palettes that feed the system palette.
//
// The whole chain is one record (`DirectDrawDisplay`, ddraw.h): the objects handed out are thin, and every
// call reads and changes that record, so a lost chain, a flip or a reset is one change in one
// place. Losing the surfaces follows the focus: leaving the program gives the desktop back and
// loses the pages; coming back takes the mode again, and Restore makes the pages usable (their
// contents gone) only while the program is active.
#include "platform/ddraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/ddraw/ddraw.h"
#include "platform/standin/output/outputs.h"
#include "platform/standin/user/user.h"

namespace stand_in {

DirectDrawDisplay& directdraw_display() {
  static DirectDrawDisplay d;
  return d;
}

namespace directdraw {

// Frees an object handed out: its entry in the record goes, and the object with it.
template <class T>
void free_owned(std::vector<DirectDrawOwned<T>>& owned, T* object) {
  auto it = std::find_if(owned.begin(), owned.end(),
                         [&](const DirectDrawOwned<T>& o) { return o.get() == object; });
  if (it != owned.end()) owned.erase(it);
}

// The display modes the simulated card offers: 8 bits per pixel only, a few sizes.
struct Mode {
  int width;
  int height;
};
constexpr Mode offered_modes[] = {{320, 200}, {320, 240},  {640, 400},  {640, 480},
                                  {800, 600}, {1024, 768}, {1280, 800}, {1280, 1024}};

void show_palette(const PaletteObject* palette);

class PaletteObject final : public IDirectDrawPalette {
 public:
  explicit PaletteObject(const PALETTEENTRY* entries) {
    std::memcpy(entries_, entries, sizeof entries_);
  }

  HRESULT SetEntries(DWORD flags, DWORD first, DWORD count, const PALETTEENTRY* entries) override {
    HRESULT result;
    if (injected("SetEntries", &result)) return result;
    if (!entries || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
    std::memcpy(entries_ + first, entries, count * sizeof(PALETTEENTRY));
    if (directdraw_display().palette == this) show_palette(this);
    return DD_OK;
  }

  ULONG Release() override {
    if (--references_ > 0) return references_;
    DirectDrawDisplay& d = directdraw_display();
    free_owned(d.palettes, this);
    return 0;
  }

  void add_reference() { ++references_; }
  const PALETTEENTRY* entries() const { return entries_; }

 private:
  ~PaletteObject() = default;
  friend FreeDirectDrawObject;
  ULONG references_ = 1;
  PALETTEENTRY entries_[256];
};

// In exclusive mode the attached palette is the system palette: all 256 entries, no static
// colours.
void show_palette(const PaletteObject* palette) {
  Desktop& desk = desktop();
  if (!palette || !desk.exclusive) return;
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = palette->entries()[i];
    desk.system_palette[i] = {e.peRed, e.peGreen, e.peBlue};
  }
  system_palette_changed();
}

// The page the desktop shows: the visible one while the chain is usable.
void show_front_page() {
  DirectDrawDisplay& d = directdraw_display();
  Desktop& desk = desktop();
  desk.exclusive_page = d.primary && !d.pages[d.front].empty() ? d.pages[d.front].data() : nullptr;
}

void release_chain();

class SurfaceObject final : public IDirectDrawSurface {
 public:
  explicit SurfaceObject(bool is_primary) : primary_(is_primary) {}

  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override {
    HRESULT result;
    if (injected("GetAttachedSurface", &result)) return result;
    if (!caps || !surface) return DDERR_INVALIDPARAMS;
    DirectDrawDisplay& d = directdraw_display();
    if (!primary_ || !d.back || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
    *surface = d.back;
    return DD_OK;
  }

  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override {
    HRESULT result;
    if (injected("Lock", &result)) return result;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    DirectDrawDisplay& d = directdraw_display();
    if (!in_chain()) return DDERR_INVALIDOBJECT;
    if (d.lost) return DDERR_SURFACELOST;
    int page = page_index();
    if (d.locked[page]) return DDERR_SURFACEBUSY;
    size_t offset = 0;
    if (rect) {
      if (rect->left < 0 || rect->top < 0 || rect->right > d.width || rect->bottom > d.height ||
          rect->left >= rect->right || rect->top >= rect->bottom)
        return DDERR_INVALIDRECT;
      offset = static_cast<size_t>(rect->top) * static_cast<size_t>(d.width) +
               static_cast<size_t>(rect->left);
    }
    d.locked[page] = true;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE;
    desc->dwWidth = static_cast<DWORD>(d.width);
    desc->dwHeight = static_cast<DWORD>(d.height);
    desc->lPitch = d.width;
    desc->lpSurface = d.pages[page].data() + offset;
    desc->ddsCaps.dwCaps = primary_ ? DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP
                                    : DDSCAPS_BACKBUFFER | DDSCAPS_FLIP;
    return DD_OK;
  }

  HRESULT Unlock(LPVOID surface) override {
    HRESULT result;
    if (injected("Unlock", &result)) return result;
    DirectDrawDisplay& d = directdraw_display();
    if (!in_chain()) return DDERR_INVALIDOBJECT;
    int page = page_index();
    if (!d.locked[page]) return DDERR_NOTLOCKED;
    // The address the lock gave (or null) ends the lock; any other is not this lock's.
    const uint8_t* p = static_cast<const uint8_t*>(surface);
    const uint8_t* start = d.pages[page].data();
    if (p && (p < start || p >= start + d.pages[page].size())) return DDERR_NOTLOCKED;
    d.locked[page] = false;
    return DD_OK;
  }

  HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override {
    HRESULT result;
    if (injected("Flip", &result)) return result;
    DirectDrawDisplay& d = directdraw_display();
    if (!in_chain()) return DDERR_INVALIDOBJECT;
    if (!primary_ || !d.back) return DDERR_NOTFLIPPABLE;
    if (target && target != d.back) return DDERR_INVALIDPARAMS;
    if (d.lost) {
      // The display goes on refreshing the desktop it was given back; waiting for that refresh
      // keeps a program that flips every frame from spinning while it is away.
      frame_shown();
      return DDERR_SURFACELOST;
    }
    if (d.locked[0] || d.locked[1]) return DDERR_SURFACEBUSY;
    d.front = 1 - d.front;
    show_front_page();
    frame_shown();  // the host shows the page at its refresh and returns then
    return DD_OK;
  }

  HRESULT Restore() override {
    HRESULT result;
    if (injected("Restore", &result)) return result;
    DirectDrawDisplay& d = directdraw_display();
    if (!in_chain()) return DDERR_INVALIDOBJECT;
    if (!d.lost) return DD_OK;
    if (!desktop().program_active || !desktop().exclusive) return DDERR_WRONGMODE;
    // The memory comes back; what it held does not.
    for (auto& page : d.pages) std::fill(page.begin(), page.end(), static_cast<uint8_t>(0));
    d.lost = false;
    show_front_page();
    return DD_OK;
  }

  HRESULT SetPalette(IDirectDrawPalette* palette) override {
    HRESULT result;
    if (injected("SetPalette", &result)) return result;
    DirectDrawDisplay& d = directdraw_display();
    if (!in_chain()) return DDERR_INVALIDOBJECT;
    if (!primary_) return DDERR_UNSUPPORTED;  // the display palette lives on the primary
    PaletteObject* p = nullptr;
    if (palette) {
      auto it = std::find_if(d.palettes.begin(), d.palettes.end(),
                             [&](const auto& q) { return q.get() == palette; });
      if (it == d.palettes.end()) return DDERR_INVALIDOBJECT;
      p = it->get();
      p->add_reference();
    }
    if (d.palette) d.palette->Release();
    d.palette = p;
    show_palette(p);
    return DD_OK;
  }

  ULONG Release() override {
    // The back buffer belongs to the chain: only the primary surface's release frees it.
    if (!primary_) return 0;
    if (--references_ > 0) return references_;
    release_chain();
    return 0;
  }

 private:
  ~SurfaceObject() = default;
  friend FreeDirectDrawObject;

  bool in_chain() const {
    const DirectDrawDisplay& d = directdraw_display();
    return d.object && (this == d.primary || this == d.back);
  }
  int page_index() const {
    return primary_ ? directdraw_display().front : 1 - directdraw_display().front;
  }

  bool primary_;
  ULONG references_ = 1;
};

// Frees the primary surface, its back buffer and the pages, and lets the palette go.
void release_chain() {
  DirectDrawDisplay& d = directdraw_display();
  for (SurfaceObject* s : {d.primary, d.back}) {
    if (!s) continue;
    free_owned(d.surfaces, s);
  }
  d.primary = d.back = nullptr;
  for (auto& page : d.pages) std::vector<uint8_t>().swap(page);
  d.locked[0] = d.locked[1] = false;
  d.lost = false;
  d.front = 0;
  if (d.palette) d.palette->Release();
  d.palette = nullptr;
  show_front_page();
}

bool mode_offered(DWORD width, DWORD height) {
  return std::any_of(std::begin(offered_modes), std::end(offered_modes), [&](const Mode& m) {
    return static_cast<DWORD>(m.width) == width && static_cast<DWORD>(m.height) == height;
  });
}

// Exclusive mode: the desktop is the mode, the window covers it, and the host shows the page.
void take_display() {
  DirectDrawDisplay& d = directdraw_display();
  Desktop& desk = desktop();
  desk.exclusive = true;
  desk.mode_width = d.width;
  desk.mode_height = d.height;
  if (Window* w = find_window(d.exclusive_window)) clear_surface(w->surface, d.width, d.height);
  host().enter_exclusive(d.width, d.height);
  show_front_page();
}

// Gives the desktop back as it was before the mode was set.
void give_display_back() {
  Desktop& desk = desktop();
  if (!desk.exclusive) return;
  desk.exclusive = false;
  desk.exclusive_page = nullptr;
  // The window keeps what it held, in the form the desktop holds it again.
  if (Window* w = find_window(main_window())) match_desktop(w->surface);
  reset_system_palette();
  system_palette_changed();
}

class DrawObject final : public IDirectDraw {
 public:
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    HRESULT result;
    if (injected("SetCooperativeLevel", &result)) return result;
    if (!alive()) return DDERR_INVALIDOBJECT;
    DirectDrawDisplay& d = directdraw_display();
    bool exclusive = flags & DDSCL_EXCLUSIVE;
    bool full_screen = flags & DDSCL_FULLSCREEN;
    if (exclusive != full_screen) return DDERR_INVALIDPARAMS;
    if (!exclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (exclusive && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    if (d.primary && d.exclusive_window != (exclusive ? window : nullptr))
      return DDERR_HWNDALREADYSET;
    if (!exclusive && d.width) {
      d.width = d.height = 0;
      give_display_back();
    }
    d.exclusive_window = exclusive ? window : nullptr;
    return DD_OK;
  }

  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits_per_pixel) override {
    DirectDrawDisplay& d = directdraw_display();
    d.last_request = {static_cast<int>(width), static_cast<int>(height),
                      static_cast<int>(bits_per_pixel)};
    HRESULT result;
    if (injected("SetDisplayMode", &result)) return result;
    if (!alive()) return DDERR_INVALIDOBJECT;
    if (!d.exclusive_window) return DDERR_NOEXCLUSIVEMODE;
    if (bits_per_pixel != 8 || !mode_offered(width, height)) return DDERR_INVALIDMODE;
    if (d.primary) return DDERR_SURFACEBUSY;  // the pages are made for the mode they live in
    d.width = static_cast<int>(width);
    d.height = static_cast<int>(height);
    take_display();
    return DD_OK;
  }

  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) override {
    HRESULT result;
    if (injected("CreateSurface", &result)) return result;
    if (!alive()) return DDERR_INVALIDOBJECT;
    if (!desc || !surface || outer || desc->dwSize != sizeof(DDSURFACEDESC))
      return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    DWORD caps = desc->ddsCaps.dwCaps;
    // Only the display's own pages exist here: no off-screen surfaces.
    if (!(caps & DDSCAPS_PRIMARYSURFACE)) return DDERR_INVALIDCAPS;
    bool chain = caps & DDSCAPS_FLIP;
    if (chain != static_cast<bool>(caps & DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
    DirectDrawDisplay& d = directdraw_display();
    if (d.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (!d.exclusive_window || !d.width || !desktop().exclusive) return DDERR_NOEXCLUSIVEMODE;
    if (chain) {
      if (!(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount == 0)
        return DDERR_INVALIDPARAMS;
      // The simulated card holds two pages of any offered mode, no more.
      if (desc->dwBackBufferCount > 1) return DDERR_OUTOFVIDEOMEMORY;
    }
    size_t bytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    d.pages[0].assign(bytes, 0);
    if (chain) d.pages[1].assign(bytes, 0);
    d.front = 0;
    d.lost = false;
    d.primary = new SurfaceObject(true);
    d.surfaces.emplace_back(d.primary);
    if (chain) {
      d.back = new SurfaceObject(false);
      d.surfaces.emplace_back(d.back);
    }
    show_front_page();
    *surface = d.primary;
    return DD_OK;
  }

  HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** palette,
                        void* outer) override {
    HRESULT result;
    if (injected("CreatePalette", &result)) return result;
    if (!alive()) return DDERR_INVALIDOBJECT;
    if (!entries || !palette || outer) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (!(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;  // 256-entry palettes only
    PaletteObject* p = new PaletteObject(entries);
    directdraw_display().palettes.emplace_back(p);
    *palette = p;
    return DD_OK;
  }

  ULONG Release() override {
    if (--references_ > 0) return references_;
    DirectDrawDisplay& d = directdraw_display();
    // The surfaces die with their object; the mode is the platform's to give back.
    release_chain();
    if (d.width) give_display_back();
    d.width = d.height = 0;
    d.exclusive_window = nullptr;
    d.object = nullptr;
    free_owned(d.objects, this);
    return 0;
  }

 private:
  ~DrawObject() = default;
  friend FreeDirectDrawObject;
  bool alive() const { return directdraw_display().object == this; }
  ULONG references_ = 1;
};

}  // namespace directdraw

using namespace directdraw;

void FreeDirectDrawObject::operator()(DrawObject* object) const { delete object; }
void FreeDirectDrawObject::operator()(SurfaceObject* object) const { delete object; }
void FreeDirectDrawObject::operator()(PaletteObject* object) const { delete object; }

// WM_ACTIVATEAPP has been sent when this runs, so the program has unlocked what it held.
void directdraw_focus_changed(bool active) {
  DirectDrawDisplay& d = directdraw_display();
  if (!d.object || !d.width) return;
  if (!active) {
    if (d.primary) d.lost = true;
    give_display_back();
    return;
  }
  take_display();
  show_palette(d.palette);  // the palette is not lost with the pages
}

}  // namespace stand_in

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** direct_draw, void* outer) {
  using namespace stand_in;
  using namespace stand_in::directdraw;
  HRESULT result;
  if (direct_draw) *direct_draw = nullptr;
  if (injected("DirectDrawCreate", &result)) return result;
  if (!direct_draw || outer) return DDERR_INVALIDPARAMS;
  if (driver) return DDERR_INVALIDDIRECTDRAWGUID;  // only the default display driver
  DirectDrawDisplay& d = directdraw_display();
  if (d.object) return DDERR_DIRECTDRAWALREADYCREATED;
  // From now on the exclusive mode follows the program's activation.
  follow_activation(directdraw_focus_changed);
  d.object = new DrawObject();
  d.objects.emplace_back(d.object);
  *direct_draw = d.object;
  return DD_OK;
}
