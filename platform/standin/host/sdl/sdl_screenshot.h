// The SDL2 host's screenshot key: what the display shows, at its own size, as a PNG file in
// the user's pictures folder.
#pragma once

#include <ctime>
#include <string>

namespace stand_in {

// Where screenshots go: xdg_pictures_dir when set, else HOME/Pictures when that folder
// exists, else the current folder ("."). Null or empty values count as unset.
std::string screenshot_folder(const char* xdg_pictures_dir, const char* home);

// korvath-YYYYMMDD-HHMMSS.png for that local time; attempt 2 and later add -2, -3, ... so a
// second screenshot within the same second keeps the first.
std::string screenshot_name(const std::tm& local_time, int attempt = 1);

// Writes the desktop's picture into the folder the environment gives and says on standard
// error where, or why it could not. Nothing else changes.
void take_screenshot();

}  // namespace stand_in
