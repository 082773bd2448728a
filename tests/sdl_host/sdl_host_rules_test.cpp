// The SDL2 host's choices, without a display: the window's opening factor, the factor a user
// asks for, the pacing on any monitor, the keys it keeps for itself and where screenshots go.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/standin/host/sdl/sdl.h"

namespace {

using stand_in::HostKey;
using stand_in::PacingWay;

TEST(SdlHostRules, WindowOpensAtTheLargestFactorFittingThreeQuartersOfTheUsableArea) {
  struct Case {
    int pic_w, pic_h, usable_w, usable_h, factor;
  };
  const Case cases[] = {
      {640, 400, 1280, 1024, 1},  // 1280 x 800 does not fit in 960 x 768
      {640, 400, 2560, 1600, 3},  // 1920 x 1200 fits in 1920 x 1200 exactly
      {640, 400, 2560, 1440, 2},  // 1920 x 1080 holds only twice the height
      {640, 400, 5120, 2880, 5},  // a high-density display counted in its own pixels
      {640, 400, 800, 600, 1},    // smaller than the picture: still its own size
      {640, 400, 0, 0, 1},       {640, 480, 1280, 1024, 1},  // the exclusive-mode page in a window
      {640, 480, 3840, 2160, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stand_in::opening_factor(c.pic_w, c.pic_h, c.usable_w, c.usable_h), c.factor)
        << c.pic_w << "x" << c.pic_h << " in " << c.usable_w << "x" << c.usable_h;
}

TEST(SdlHostRules, PointerPutBackLandsOnThePicturePixelItWasOver) {
  struct Case {
    int out_w, out_h;  // the drawing area, in output pixels
    int win_w, win_h;  // the window, in its own units
  };
  const Case cases[] = {
      {640, 400, 640, 400},      // factor 1
      {1280, 1024, 1280, 1024},  // full screen: factor 2 with black above and below
      {1920, 1200, 1920, 1200},  // factor 3
      {1001, 777, 1001, 777},    // an odd size: factor 1 in the middle
      {2560, 1600, 1280, 800},   // a high-density display: two output pixels a unit, factor 4
      {1920, 1200, 1280, 800},   // one and a half a unit, factor 3
  };
  const int points[][2] = {{0, 0}, {320, 200}, {639, 399}, {1, 398}, {100, 57}};
  for (const Case& c : cases) {
    stand_in::ViewRect view = stand_in::fit_picture(640, 400, c.out_w, c.out_h);
    for (const auto& p : points) {
      int out_x = 0, out_y = 0, x = 0, y = 0;
      stand_in::picture_to_output(view, 640, 400, p[0], p[1], &out_x, &out_y);
      int win_x = stand_in::output_to_window(out_x, c.win_w, c.out_w);
      int win_y = stand_in::output_to_window(out_y, c.win_h, c.out_h);
      stand_in::output_to_picture(view, 640, 400,
                                  stand_in::window_to_output(win_x, c.win_w, c.out_w),
                                  stand_in::window_to_output(win_y, c.win_h, c.out_h), &x, &y);
      EXPECT_EQ(x, p[0]) << c.out_w << "x" << c.out_h << " at " << p[0] << "," << p[1];
      EXPECT_EQ(y, p[1]) << c.out_w << "x" << c.out_h << " at " << p[0] << "," << p[1];
    }
  }
}

TEST(SdlHostRules, AskedFactorIsAWholeNumberWithinBounds) {
  struct Case {
    const char* value;
    int factor;  // -1: refused with a message
  };
  const Case cases[] = {{nullptr, 0}, {"", 0},
                        {"1", 1},     {"3", 3},
                        {"8", 8},     {"0", -1},
                        {"9", -1},    {"-2", -1},
                        {"2x", -1},   {" 2", -1},
                        {"+2", -1},   {"1.5", -1},
                        {"abc", -1},  {"99999999999999999999", -1}};
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(stand_in::asked_factor(c.value, &message), c.factor) << (c.value ? c.value : "unset");
    if (c.factor < 0) {
      EXPECT_NE(message.find("KORVATH_SCALE="), std::string::npos) << message;
      EXPECT_NE(message.find("from 1 to 8"), std::string::npos) << message;
    } else {
      EXPECT_EQ(message, "");
    }
  }
}

TEST(SdlHostRules, PacingGivesTheSimulatedRateOnEveryMonitor) {
  struct Case {
    int simulated, monitor;
    bool vsync;
    PacingWay way;
    int refreshes;
    double fps;
  };
  const Case cases[] = {
      {60, 144, true, PacingWay::timer, 0, 60},  // 2.4 refreshes a frame: no whole number
      {60, 120, true, PacingWay::vsync, 2, 60},  // every second refresh
      {60, 75, true, PacingWay::timer, 0, 60},
      {60, 60, true, PacingWay::vsync, 1, 60},
      {60, 240, true, PacingWay::vsync, 4, 60},
      {60, 59, true, PacingWay::vsync, 1, 59},   // a 59.94 Hz monitor as reported
      {60, 60, false, PacingWay::timer, 0, 60},  // no vsync (a virtual X server)
      {60, 0, true, PacingWay::timer, 0, 60},    // the monitor does not say
      {30, 60, true, PacingWay::vsync, 2, 30},   // KORVATH_REFRESH=30
      {0, 144, true, PacingWay::unpaced, 0, 0},  // KORVATH_REFRESH=0
  };
  for (const Case& c : cases) {
    stand_in::Pacing p = stand_in::choose_pacing(c.simulated, c.monitor, c.vsync);
    std::string what = std::to_string(c.simulated) + " Hz on a " + std::to_string(c.monitor) +
                       " Hz monitor" + (c.vsync ? "" : " without vsync");
    EXPECT_EQ(p.way, c.way) << what;
    EXPECT_EQ(p.refreshes_per_frame, c.refreshes) << what;
    EXPECT_DOUBLE_EQ(p.frames_per_second, c.fps) << what;
    if (p.way == PacingWay::vsync) {  // the frames then come from the monitor's refreshes
      EXPECT_DOUBLE_EQ(static_cast<double>(c.monitor) / p.refreshes_per_frame, p.frames_per_second)
          << what;
    }
  }
}

TEST(SdlHostRules, HostKeysAreAltEnterAltSPrintScreenAndAltF) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode key;
    Uint16 mod;
    HostKey action;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, HostKey::toggle_full_screen},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, HostKey::toggle_full_screen},
      {SDL_SCANCODE_S, SDLK_s, KMOD_LALT, HostKey::screenshot},
      {SDL_SCANCODE_S, SDLK_s, KMOD_LALT | KMOD_NUM, HostKey::screenshot},
      {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE, HostKey::screenshot},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, HostKey::none},  // the program's Enter
      {SDL_SCANCODE_S, SDLK_s, KMOD_NONE, HostKey::none},
      {SDL_SCANCODE_S, SDLK_s, KMOD_LALT | KMOD_LCTRL, HostKey::none},  // AltGr on some layouts
      {SDL_SCANCODE_A, SDLK_a, KMOD_LALT, HostKey::none},
      {SDL_SCANCODE_F, SDLK_f, KMOD_LALT, HostKey::switch_way},
      {SDL_SCANCODE_F, SDLK_f, KMOD_NONE, HostKey::none},
      {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, HostKey::none},  // Alt itself reaches the program
  };
  for (const Case& c : cases)
    EXPECT_EQ(stand_in::host_key_of(c.scancode, c.key, c.mod), c.action)
        << SDL_GetScancodeName(c.scancode) << " with modifiers " << c.mod;
}

TEST(SdlHostRules, ScreenshotsGoToThePicturesFolderUnderTheirTime) {
  std::string home = testing::TempDir() + "/sdl_host_rules_home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  EXPECT_EQ(stand_in::screenshot_folder("/x/pictures", home.c_str()), "/x/pictures");
  EXPECT_EQ(stand_in::screenshot_folder("", home.c_str()), ".");  // no Pictures folder yet
  EXPECT_EQ(stand_in::screenshot_folder(nullptr, nullptr), ".");
  std::filesystem::create_directories(home + "/Pictures");
  EXPECT_EQ(stand_in::screenshot_folder(nullptr, home.c_str()), home + "/Pictures");
  EXPECT_EQ(stand_in::screenshot_folder("", home.c_str()), home + "/Pictures");
  std::filesystem::remove_all(home);

  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(stand_in::screenshot_name(t), "korvath-20260102-030405.png");
  EXPECT_EQ(stand_in::screenshot_name(t, 2), "korvath-20260102-030405-2.png");
}

}  // namespace
