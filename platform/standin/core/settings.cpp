// The desktop's settings from the stand-in's environment variables. A malformed value is
// reported on standard error and the default kept, so a typo never stops the program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/standin/core/core.h"

namespace stand_in {

namespace {

void complain(const char* name, const char* value, const char* expected) {
  std::fprintf(stderr, "korvath: %s=%s is not %s; using the default\n", name, value, expected);
}

}  // namespace

// Accepts decimal text only if all of it is consumed and the result lies in low..high; *out is
// written only on success. "640" passes, while "640x" leaves end at the x and is refused.
bool parse_number(const std::string& text, long low, long high, long* out) {
  if (text.empty()) return false;
  // strtol reports overflow through errno but does not clear it on success, so a leftover value
  // would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

DesktopSettings settings_from_environment() {
  DesktopSettings s;
  // Here and below, a variable that is set but empty counts as unset and draws no complaint.
  if (const char* v = std::getenv("KORVATH_DEPTH"); v && *v) {
    long depth = 0;
    // "8-nopalette": an 8-bit desktop without a hardware palette.
    if (std::strcmp(v, "8-nopalette") == 0) {
      s.depth = 8;
      s.hardware_palette = false;
    } else if (parse_number(v, 0, 64, &depth) &&
               (depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32)) {
      // A plain 8 leaves hardware_palette at its default; only the -nopalette form turns it off.
      s.depth = int(depth);
    } else {
      complain("KORVATH_DEPTH", v, "4, 8, 8-nopalette, 16, 24 or 32");
    }
  }
  if (const char* v = std::getenv("KORVATH_SCREEN"); v && *v) {
    std::string text = v;
    size_t x = text.find_first_of("xX");
    long w = 0, h = 0;
    // "640x480" splits at index 3 into "640" and "480"; in "640x480x2" the second part is "480x2"
    // and fails. Both halves must parse before either is stored, so a bad height never leaves a
    // new width beside the default height.
    if (x != std::string::npos && parse_number(text.substr(0, x), 1, 16384, &w) &&
        parse_number(text.substr(x + 1), 1, 16384, &h)) {
      s.screen_width = int(w);
      s.screen_height = int(h);
    } else {
      complain("KORVATH_SCREEN", v, "WIDTHxHEIGHT (1 to 16384 each)");
    }
  }
  if (const char* v = std::getenv("KORVATH_DIB_ORIENTATION"); v && *v) {
    long o = 0;
    // The range -1 to 1 also admits 0, which names no orientation, hence the extra test.
    if (parse_number(v, -1, 1, &o) && o != 0)
      s.dib_orientation = int(o);
    else
      complain("KORVATH_DIB_ORIENTATION", v, "-1 (top-down) or 1 (bottom-up)");
  }
  if (const char* v = std::getenv("KORVATH_SOUND"); v && *v) {
    if (std::strcmp(v, "present") == 0)
      s.sound = SoundSetting::present;
    else if (std::strcmp(v, "absent") == 0)
      s.sound = SoundSetting::absent;
    else if (std::strcmp(v, "refuse") == 0)
      s.sound = SoundSetting::refuse;
    else
      complain("KORVATH_SOUND", v, "present, absent or refuse");
  }
  if (const char* v = std::getenv("KORVATH_REFRESH"); v && *v) {
    long hz = 0;
    // 0 is a valid value here, not a missing one.
    if (parse_number(v, 0, 1000, &hz))
      s.refresh_hz = int(hz);
    else
      complain("KORVATH_REFRESH", v, "a rate in Hz from 0 (unpaced) to 1000");
  }
  return s;
}

}  // namespace stand_in
