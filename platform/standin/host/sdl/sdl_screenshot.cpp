// The screenshot key's file (see sdl.h), written by the same PNG writer as the headless host's
// captures.
#include "platform/standin/host/sdl/sdl.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/standin/core/core.h"
#include "platform/standin/host/capture.h"
#include "platform/standin/output/recording.h"

namespace stand_in {

std::string screenshot_folder(const char* xdg_pictures_dir, const char* home) {
  if (xdg_pictures_dir && *xdg_pictures_dir) return xdg_pictures_dir;
  if (home && *home) {
    std::string pictures = std::string(home) + "/Pictures";
    std::error_code error;
    if (std::filesystem::is_directory(pictures, error)) return pictures;
  }
  return ".";
}

std::string screenshot_name(const std::tm& t, int attempt) {
  char name[64];
  std::snprintf(name, sizeof name, "korvath-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string result = name;
  if (attempt > 1) result += "-" + std::to_string(attempt);
  return result + ".png";
}

void take_screenshot() {
  std::string folder = screenshot_folder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"));
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string path;
  std::error_code error;
  for (int attempt = 1; attempt < 100; ++attempt) {
    path = folder + "/" + screenshot_name(local, attempt);
    if (!std::filesystem::exists(path, error)) break;
  }
  std::string reason;
  if (write_png(path, desktop_picture(), &reason)) {
    std::fprintf(stderr, "korvath: screenshot saved to %s\n", path.c_str());
    // A recording plays it back as a capture of the same name.
    std::string name = std::filesystem::path(path).stem().string();
    record_capture(name);
  } else {
    // Nothing half-written is left behind (the PNG is an OutputFile).
    std::fprintf(stderr, "korvath: cannot save a screenshot to %s: %s\n", path.c_str(),
                 reason.c_str());
  }
}

}  // namespace stand_in
