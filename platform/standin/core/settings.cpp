// The desktop's settings from the stand-in's environment variables. A malformed value is
// reported on standard error and the default kept, so a typo never stops the program. Every
// setting is read by the same rule: blanks around the value do not count, blanks inside it
// make it malformed.
#include <cctype>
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

bool parse_number(const std::string& text, long low, long high, long* out) {
  // strtol would pass over blanks in front.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

std::string setting_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return "";
  std::string text = v;
  const char* blanks = " \t\n\r\f\v";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool setting_is_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

DesktopSettings settings_from_environment() {
  DesktopSettings s;
  if (std::string text = setting_value("KORVATH_DEPTH"); !text.empty()) {
    const char* v = text.c_str();
    long depth = 0;
    // "8-nopalette": an 8-bit desktop without a hardware palette.
    if (std::strcmp(v, "8-nopalette") == 0) {
      s.depth = 8;
      s.hardware_palette = false;
    } else if (parse_number(v, 0, 64, &depth) &&
               (depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32)) {
      s.depth = static_cast<int>(depth);
    } else {
      complain("KORVATH_DEPTH", v, "4, 8, 8-nopalette, 16, 24 or 32");
    }
  }
  if (std::string text = setting_value("KORVATH_SCREEN"); !text.empty()) {
    const char* v = text.c_str();
    size_t x = text.find_first_of("xX");
    long w = 0, h = 0;
    if (x != std::string::npos && parse_number(text.substr(0, x), 1, 16384, &w) &&
        parse_number(text.substr(x + 1), 1, 16384, &h)) {
      s.screen_width = static_cast<int>(w);
      s.screen_height = static_cast<int>(h);
    } else {
      complain("KORVATH_SCREEN", v, "WIDTHxHEIGHT (1 to 16384 each)");
    }
  }
  if (std::string text = setting_value("KORVATH_DIB_ORIENTATION"); !text.empty()) {
    const char* v = text.c_str();
    long o = 0;
    if (parse_number(v, -1, 1, &o) && o != 0)
      s.dib_orientation = static_cast<int>(o);
    else
      complain("KORVATH_DIB_ORIENTATION", v, "-1 (top-down) or 1 (bottom-up)");
  }
  if (std::string text = setting_value("KORVATH_SOUND"); !text.empty()) {
    const char* v = text.c_str();
    if (std::strcmp(v, "present") == 0)
      s.sound = SoundSetting::present;
    else if (std::strcmp(v, "absent") == 0)
      s.sound = SoundSetting::absent;
    else if (std::strcmp(v, "refuse") == 0)
      s.sound = SoundSetting::refuse;
    else
      complain("KORVATH_SOUND", v, "present, absent or refuse");
  }
  if (std::string text = setting_value("KORVATH_REFRESH"); !text.empty()) {
    const char* v = text.c_str();
    long hz = 0;
    if (parse_number(v, 0, 1000, &hz))
      s.refresh_hz = static_cast<int>(hz);
    else
      complain("KORVATH_REFRESH", v, "a rate in Hz from 0 (unpaced) to 1000");
  }
  return s;
}

}  // namespace stand_in
