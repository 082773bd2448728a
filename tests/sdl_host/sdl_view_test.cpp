// The SDL2 host's arithmetic, without a display: where the picture goes in the window, how a
// pointer position comes back to client pixels, and which virtual key an SDL key gives.
#include "platform/standin/host/sdl/sdl.h"

#include <gtest/gtest.h>

namespace {

using stand_in::ViewRect;

struct FitCase {
  int pic_w, pic_h, out_w, out_h;
  ViewRect expected;
};

TEST(SdlView, PictureTakesTheLargestWholeFactorCentred) {
  const FitCase cases[] = {
      {640, 400, 640, 400, {0, 0, 640, 400}},         // the window as opened
      {640, 400, 1280, 800, {0, 0, 1280, 800}},       // exactly twice
      {640, 400, 1000, 700, {180, 150, 640, 400}},    // not yet twice: bars all round
      {640, 400, 1920, 1080, {320, 140, 1280, 800}},  // twice: three times would not fit in height
      {640, 480, 1280, 1024, {0, 32, 1280, 960}},     // the full-screen page on the test display
      {640, 400, 320, 400, {0, 100, 320, 200}},       // smaller than the picture: shrunk to fit
      {640, 400, 640, 100, {240, 0, 160, 100}},
      {640, 400, 0, 0, {0, 0, 0, 0}},  // a window with no area shows nothing
  };
  for (const FitCase& c : cases) {
    ViewRect r = stand_in::fit_picture(c.pic_w, c.pic_h, c.out_w, c.out_h);
    EXPECT_EQ(r.x, c.expected.x) << c.out_w << "x" << c.out_h;
    EXPECT_EQ(r.y, c.expected.y) << c.out_w << "x" << c.out_h;
    EXPECT_EQ(r.w, c.expected.w) << c.out_w << "x" << c.out_h;
    EXPECT_EQ(r.h, c.expected.h) << c.out_w << "x" << c.out_h;
  }
}

TEST(SdlView, PointerComesBackToClientPixelsRoundingDown) {
  struct Case {
    ViewRect view;
    int out_x, out_y, x, y;
  };
  const Case cases[] = {
      {{0, 0, 640, 400}, 0, 0, 0, 0},
      {{0, 0, 640, 400}, 639, 399, 639, 399},
      {{0, 0, 1280, 800}, 201, 101, 100, 50},  // inside a doubled pixel
      {{0, 0, 1280, 800}, 1279, 799, 639, 399},
      {{180, 150, 640, 400}, 180, 150, 0, 0},      // the picture's corner in a letterboxed window
      {{180, 150, 640, 400}, 179, 149, -1, -1},    // one pixel left of and above it
      {{180, 150, 640, 400}, 830, 560, 650, 410},  // beyond it
      {{0, 0, 1280, 800}, -1, -3, -1, -2},         // outside the window while a button is held
      {{320, 140, 1280, 800}, 322, 141, 1, 0},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    stand_in::output_to_picture(c.view, 640, 400, c.out_x, c.out_y, &x, &y);
    EXPECT_EQ(x, c.x) << c.out_x << "," << c.out_y;
    EXPECT_EQ(y, c.y) << c.out_x << "," << c.out_y;
  }
}

TEST(SdlView, WindowCoordinatesScaleToOutputPixels) {
  EXPECT_EQ(stand_in::window_to_output(100, 640, 640), 100);
  EXPECT_EQ(stand_in::window_to_output(100, 640, 1280), 200);  // a high-density display
  EXPECT_EQ(stand_in::window_to_output(-1, 640, 1280), -2);
  EXPECT_EQ(stand_in::window_to_output(5, 0, 0), 5);
}

TEST(SdlKeys, KeysGiveThePlatformsVirtualKeys) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode key;
    bool num_lock;
    UINT vk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, SDLK_a, false, 'A'},
      {SDL_SCANCODE_Q, SDLK_a, false, 'A'},        // a layout with A where Q is: the letter counts
      {SDL_SCANCODE_Z, SDLK_UNKNOWN, false, 'Z'},  // no symbol known: the place counts
      {SDL_SCANCODE_1, SDLK_AMPERSAND, false, '1'},  // digit row keys stay digits
      {SDL_SCANCODE_0, SDLK_0, false, '0'},
      {SDL_SCANCODE_F1, SDLK_F1, false, VK_F1},
      {SDL_SCANCODE_F12, SDLK_F12, false, VK_F12},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, true, VK_NUMPAD0},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, true, VK_NUMPAD9},
      {SDL_SCANCODE_KP_4, SDLK_KP_4, false, VK_LEFT},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, VK_DECIMAL},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, VK_DELETE},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, false, VK_MULTIPLY},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, false, VK_ADD},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, false, VK_SUBTRACT},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, false, VK_DIVIDE},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, false, VK_LEFT},
      {SDL_SCANCODE_UP, SDLK_UP, false, VK_UP},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false, VK_SHIFT},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, false, VK_CONTROL},
      {SDL_SCANCODE_RALT, SDLK_RALT, false, VK_MENU},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, false, VK_SPACE},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, false, VK_RETURN},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, VK_ESCAPE},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, false, VK_BACK},
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, false, VK_OEM_1},
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, false, VK_OEM_PLUS},
      {SDL_SCANCODE_COMMA, SDLK_COMMA, false, VK_OEM_COMMA},
      {SDL_SCANCODE_MINUS, SDLK_MINUS, false, VK_OEM_MINUS},
      {SDL_SCANCODE_PERIOD, SDLK_PERIOD, false, VK_OEM_PERIOD},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, false, VK_OEM_2},
      {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, false, VK_OEM_3},
      {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, false, VK_OEM_4},
      {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, false, VK_OEM_5},
      {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, false, VK_OEM_6},
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, false, VK_OEM_7},
      {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, false, VK_OEM_102},
      {SDL_SCANCODE_MUTE, SDLK_MUTE, false, 0},  // nothing the system uses
  };
  for (const Case& c : cases)
    EXPECT_EQ(stand_in::virtual_key_of(c.scancode, c.key, c.num_lock), c.vk)
        << SDL_GetScancodeName(c.scancode);
}

TEST(SdlKeys, AltMakesSystemKeys) {
  EXPECT_TRUE(stand_in::is_system_key(VK_MENU, false, false));
  EXPECT_TRUE(stand_in::is_system_key(VK_F1 + 9, false, false));  // F10
  EXPECT_TRUE(stand_in::is_system_key('X', true, false));
  EXPECT_FALSE(stand_in::is_system_key('X', true, true));  // Ctrl+Alt types characters
  EXPECT_FALSE(stand_in::is_system_key('X', false, false));
}

}  // namespace
