// Steering without a pointer, in the SDL host: the arrow keys, W, A, S, D and a gamepad move
// the pointer as a finger holding it would, and Enter, Space and the gamepad's buttons are the
// mouse's buttons. The program sees only pointer and button messages, as from a mouse; the keys
// themselves never reach it. Internal to the SDL host and its tests.
//
// Finger (sdl_steer.cpp) is plain arithmetic on times and axis values, needing neither SDL_Init
// nor a display; Gamepads (sdl_gamepad.cpp) opens the game controllers SDL reports, as they
// come and go, and turns their events into what they mean for the walk.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace stand_in {

// ---- the finger (sdl_steer.cpp) -----------------------------------------------------------------

// Picture pixels from the centre a held key takes the pointer, and the time it takes to get
// there: a quarter turn in about a second, a brisk walk.
constexpr int finger_reach = 96;
constexpr uint32_t finger_growth_ms = 500;
// Picture pixels from the centre at a stick's full deflection, and the part of its travel
// (of 32767) that counts as at rest: sticks seldom come back to exactly 0.
constexpr int stick_reach = 160;
constexpr int stick_dead_zone = 8000;

enum class SteerDirection { left, right, up, down };

// Where the keys and the stick hold the pointer, as an offset from the picture's centre.
// Each axis: a held key's offset grows steadily from 0 to finger_reach over finger_growth_ms
// from the moment the axis's direction last changed; opposite keys held together cancel; the
// stick's offset adds to it. With nothing held the offset is 0: the pointer is back at the
// centre.
class Finger {
 public:
  void key(SteerDirection direction, bool down, uint32_t now_ms);
  // SDL's axis values, -32768 to 32767, right and down positive.
  void stick(int x, int y);
  void let_go();  // every key up, the stick at rest

  // A key is held or the stick is out of its dead zone.
  bool holding() const;
  // The offset at now_ms, in picture pixels, right and down positive.
  void offset(uint32_t now_ms, int* dx, int* dy) const;
  // The offset still changes with time alone.
  bool growing(uint32_t now_ms) const;

 private:
  int direction(int axis) const;
  bool held_[4] = {};
  uint32_t since_[2] = {};
  int stick_[2] = {};
};

// A stick axis (-32768..32767) as an offset in picture pixels: 0 inside the dead zone, then
// in proportion up to stick_reach at full deflection.
int stick_offset(int axis);

// The arrow keys, and W, A, S, D by their place on the keyboard (Z, Q, S, D on a French one).
bool steer_direction_of(SDL_Scancode scancode, SteerDirection* direction);
// Enter and Space: the left button.
bool is_button_key(SDL_Scancode scancode);

// ---- gamepads (sdl_gamepad.cpp) -----------------------------------------------------------------

// What a gamepad did, for the walk: the left stick moved, a button that stands for a mouse
// button or leaves the title went down or up, or a direction of the pad was held or let go.
struct PadInput {
  enum Kind { stick, left_button, right_button, start, direction } kind = stick;
  bool down = false;
  SteerDirection steer = SteerDirection::left;
  int x = 0, y = 0;  // stick: the left stick's axes
};

// The south button (A) is the left button, the east one (B) the right button, Start leaves
// the title (a left click), the pad's directions are the arrow keys and the left stick is the
// stick of the finger. Controllers are opened as SDL reports them and closed when unplugged.
class Gamepads {
 public:
  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  // Starts SDL's game controller events; false (SDL_GetError tells) when they cannot be had.
  bool start();
  // A controller's event: what it means is appended to *out. A controller unplugged lets go
  // of what it held.
  void handle(const SDL_Event& event, std::vector<PadInput>* out);
  int count() const { return static_cast<int>(open_.size()); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int x = 0, y = 0;
    bool held[SDL_CONTROLLER_BUTTON_MAX] = {};
  };
  Pad* find(SDL_JoystickID id);
  std::vector<Pad> open_;
  bool started_ = false;
};

}  // namespace stand_in
