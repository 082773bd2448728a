// The palette manager: logical palettes, their selection into device contexts, realization
// onto the desktop's system palette, palette animation and the system palette's static use.
//
// Only the foreground realization of the 8-bit palette desktop maps anything, and it maps the
// whole logical palette afresh each time (every non-static entry counts as free for it), so
// realizing the same palette again changes nothing and returns 0. The palette realized last in
// the foreground is the one whose PC_RESERVED entries animate the system palette; a change of
// the static use, a background realization of it or its deletion ends that.
#include <iterator>
#include <map>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/user/user.h"
#include "platform/windows.h"

namespace stand_in {

PaletteManager& palette_manager() {
  static PaletteManager m;
  return m;
}

namespace {

constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// What a device context holds before a palette is selected into it. Realizing it maps nothing:
// its colours are the static ones the system palette already has.
HPALETTE default_palette() {
  static HPALETTE handle = static_cast<HPALETTE>(new_handle_value());
  return handle;
}

LogicalPalette* find_palette(HGDIOBJ handle) {
  auto& palettes = palette_manager().palettes;
  auto it = palettes.find(handle);
  return it == palettes.end() ? nullptr : &it->second;
}

Rgb colour_of(const PALETTEENTRY& e) { return {e.peRed, e.peGreen, e.peBlue}; }

bool is_static_entry(int index) {
  if (desktop().palette_use == SYSPAL_NOSTATIC) return index == 0 || index == 255;
  return index < 10 || index > 245;
}

// The lowest entry among `usable` of least distance to c (an exact match when there is one).
int nearest_entry(const Rgb* system, const bool* usable, Rgb c) {
  int best = -1, best_distance = 0;
  for (int s = 0; s < 256; ++s) {
    if (!usable[s]) continue;
    int d = colour_distance(system[s], c);
    if (best < 0 || d < best_distance) best = s, best_distance = d;
    if (d == 0) break;
  }
  return best;
}

int exact_entry(const Rgb* system, const bool* usable, Rgb c) {
  for (int s = 0; s < 256; ++s)
    if (usable[s] && system[s] == c) return s;
  return -1;
}

// Maps the palette onto the system palette in entry order and returns how many system entries
// changed colour. Entries that other colours may share (`matchable`): the static ones and those
// taken in this realization by entries without PC_RESERVED.
UINT realize_foreground(HPALETTE handle, LogicalPalette& p) {
  Desktop& d = desktop();
  Rgb next[256];
  bool matchable[256];
  // Fixed room: the windowed backend realizes at every paint.
  int free_entries[256];
  int free_count = 0;
  for (int s = 0; s < 256; ++s) {
    next[s] = d.system_palette[s];
    matchable[s] = is_static_entry(s);
    if (!matchable[s]) free_entries[free_count++] = s;
  }
  int next_free = 0;
  size_t n = p.entries.size();
  p.system_index.assign(n, 0);
  p.animates.assign(n, false);
  for (size_t i = 0; i < n; ++i) {
    const PALETTEENTRY& e = p.entries[i];
    Rgb c = colour_of(e);
    bool reserved = e.peFlags & PC_RESERVED;
    int s = -1;
    if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) s = exact_entry(next, matchable, c);
    if (s < 0 && next_free < free_count) {
      s = free_entries[next_free++];
      next[s] = c;
      if (reserved)
        p.animates[i] = true;
      else
        matchable[s] = true;
    }
    if (s < 0) s = nearest_entry(next, matchable, c);
    p.system_index[i] = s;
  }
  UINT changed = 0;
  for (int s = 0; s < 256; ++s) {
    if (d.system_palette[s] == next[s]) continue;
    d.system_palette[s] = next[s];
    ++changed;
  }
  palette_manager().foreground = handle;
  return changed;
}

bool palette_owns(HGDIOBJ object) {
  return object && (object == default_palette() || find_palette(object));
}

// Palettes are selected with SelectPalette; SelectObject refuses them, as on the platform.
HGDIOBJ palette_select(HDC, HGDIOBJ) { return nullptr; }

bool palette_destroy(HGDIOBJ object) {
  if (object == default_palette()) return true;
  PaletteManager& m = palette_manager();
  // A device context still holding it falls back to the default palette, so no context is
  // left with a handle that names nothing.
  for (auto it = m.selected.begin(); it != m.selected.end();)
    it = it->second.palette == object ? m.selected.erase(it) : std::next(it);
  if (m.foreground == object) m.foreground = nullptr;
  return m.palettes.erase(object) > 0;
}

}  // namespace

const GdiOwner palette_owner = {palette_owns, palette_select, palette_destroy};

}  // namespace stand_in

using namespace stand_in;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  HRESULT code;
  if (injected("CreatePalette", &code)) return nullptr;
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > 256)
    return nullptr;
  LogicalPalette p;
  const PALETTEENTRY* entries = palette->palPalEntry;
  p.entries.assign(entries, entries + palette->palNumEntries);
  HPALETTE handle = static_cast<HPALETTE>(new_handle_value());
  palette_manager().palettes[handle] = std::move(p);
  return handle;
}

UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries) {
  count_call("GetPaletteEntries");
  LogicalPalette* p = find_palette(palette);
  if (!p) return 0;
  UINT size = static_cast<UINT>(p->entries.size());
  if (!entries) return size;
  if (first >= size) return 0;
  UINT n = count < size - first ? count : size - first;
  for (UINT i = 0; i < n; ++i) entries[i] = p->entries[first + i];
  return n;
}

BOOL UnrealizeObject(HGDIOBJ object) {
  count_call("UnrealizeObject");
  if (!palette_owns(object)) return FALSE;
  // Every foreground realization maps afresh, so there is nothing to forget.
  return TRUE;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background) {
  count_call("SelectPalette");
  if (!dc || !palette_owns(palette)) return nullptr;
  PaletteManager& m = palette_manager();
  auto it = m.selected.find(dc);
  HPALETTE previous = it == m.selected.end() ? default_palette() : it->second.palette;
  m.selected[dc] = PaletteSelection{palette, force_background != FALSE};
  return previous;
}

UINT RealizePalette(HDC dc) {
  HRESULT code;
  if (injected("RealizePalette", &code)) return GDI_ERROR;
  if (!dc) return GDI_ERROR;
  PaletteManager& m = palette_manager();
  auto it = m.selected.find(dc);
  if (it == m.selected.end() || !palette_device()) return 0;
  HPALETTE handle = it->second.palette;
  LogicalPalette* p = find_palette(handle);
  if (!p) return 0;  // the default palette
  if (it->second.background) {
    // In the background a palette only takes the colours already there; it changes nothing
    // and animates nothing.
    if (m.foreground == handle) m.foreground = nullptr;
    return 0;
  }
  UINT changed = realize_foreground(handle, *p);
  if (changed) {
    system_palette_changed();
    send_to_top_level_windows(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window_of(dc)), 0);
  }
  return changed;
}

BOOL AnimatePalette(HPALETTE palette, UINT first, UINT count, const PALETTEENTRY* entries) {
  HRESULT code;
  if (injected("AnimatePalette", &code)) return FALSE;
  LogicalPalette* p = find_palette(palette);
  if (!p || !entries) return FALSE;
  UINT size = static_cast<UINT>(p->entries.size());
  if (first >= size) return FALSE;
  bool on_screen = palette_device() && palette_manager().foreground == palette;
  bool recoloured = false;
  Desktop& d = desktop();
  for (UINT i = 0; i < count && first + i < size; ++i) {
    PALETTEENTRY& e = p->entries[first + i];
    if (!(e.peFlags & PC_RESERVED)) continue;
    e.peRed = entries[i].peRed;
    e.peGreen = entries[i].peGreen;
    e.peBlue = entries[i].peBlue;
    if (on_screen && p->animates[first + i]) {
      Rgb& s = d.system_palette[p->system_index[first + i]];
      if (!(s == colour_of(e))) s = colour_of(e), recoloured = true;
    }
  }
  if (recoloured) system_palette_changed();
  return TRUE;
}

UINT GetSystemPaletteEntries(HDC, UINT first, UINT count, PALETTEENTRY* entries) {
  count_call("GetSystemPaletteEntries");
  const Desktop& d = desktop();
  UINT size = palette_device() ? 256 : d.settings.depth == 4 ? 16 : 0;
  if (!entries) return size;
  if (first >= size) return 0;
  UINT n = count < size - first ? count : size - first;
  for (UINT i = 0; i < n; ++i) {
    Rgb c = d.system_palette[first + i];
    entries[i] = PALETTEENTRY{c.r, c.g, c.b, 0};
  }
  return n;
}

UINT GetSystemPaletteUse(HDC) {
  count_call("GetSystemPaletteUse");
  return desktop().palette_use;
}

UINT SetSystemPaletteUse(HDC, UINT use) {
  count_call("SetSystemPaletteUse");
  if (!palette_device() || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) return SYSPAL_ERROR;
  Desktop& d = desktop();
  UINT previous = d.palette_use;
  if (use == previous) return previous;
  // The entries that are static under the new use take their fixed colours; the others keep
  // theirs until a palette is realized onto them.
  Rgb kept[256];
  for (int s = 0; s < 256; ++s) kept[s] = d.system_palette[s];
  d.palette_use = use;
  reset_system_palette();
  for (int s = 0; s < 256; ++s)
    if (!is_static_entry(s)) d.system_palette[s] = kept[s];
  // The foreground palette's reserved entries may now be static ones: nothing animates until
  // it is realized again.
  palette_manager().foreground = nullptr;
  system_palette_changed();
  return previous;
}
