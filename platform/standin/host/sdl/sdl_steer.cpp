// The finger holding the pointer, and the keys that hold it (see sdl_steer.h).
#include "platform/standin/host/sdl/sdl_steer.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace stand_in {

namespace {

// These index since_, stick_ and the dx, dy pair that offset() fills, so x must stay 0 and y 1.
constexpr int axis_x = 0, axis_y = 1;

int axis_of(SteerDirection d) {
  return d == SteerDirection::left || d == SteerDirection::right ? axis_x : axis_y;
}

}  // namespace

// Gives 1 for right or down, -1 for left or up, and 0 when neither key or both keys of the axis
// are held.
int Finger::direction(int axis) const {
  if (axis == axis_x)
    return static_cast<int>(held_[static_cast<int>(SteerDirection::right)]) -
           static_cast<int>(held_[static_cast<int>(SteerDirection::left)]);
  return static_cast<int>(held_[static_cast<int>(SteerDirection::down)]) -
         static_cast<int>(held_[static_cast<int>(SteerDirection::up)]);
}

void Finger::key(SteerDirection d, bool down, uint32_t now_ms) {
  int axis = axis_of(d);
  int before = direction(axis);
  held_[static_cast<int>(d)] = down;
  // Only a changed direction restarts the growth, so a repeated key-down leaves it running. With
  // left held, pressing right stops the keys' pull; releasing right starts left again from 0.
  if (direction(axis) != before) since_[axis] = now_ms;
}

void Finger::stick(int x, int y) {
  stick_[axis_x] = x;
  stick_[axis_y] = y;
}

// The times in since_ may stay: a direction of 0 cancels the growth, and the next key pressed sets
// a new time.
void Finger::let_go() {
  std::fill(std::begin(held_), std::end(held_), false);
  stick_[axis_x] = stick_[axis_y] = 0;
}

bool Finger::holding() const {
  return direction(axis_x) || direction(axis_y) || stick_offset(stick_[axis_x]) ||
         stick_offset(stick_[axis_y]);
}

void Finger::offset(uint32_t now_ms, int* dx, int* dy) const {
  int* out[2] = {dx, dy};
  for (int axis = 0; axis < 2; ++axis) {
    // The unsigned difference stays right when the 32-bit clock wraps past its maximum. The cap
    // keeps a key held for long at finger_reach.
    int64_t elapsed = std::min<int64_t>(
        static_cast<int64_t>(static_cast<uint32_t>(now_ms - since_[axis])), finger_growth_ms);
    // 250 ms after the press this is 96 * 250 / 500 = 48 pixels.
    int grown = static_cast<int>(finger_reach * elapsed / finger_growth_ms);
    *out[axis] = direction(axis) * grown + stick_offset(stick_[axis]);
  }
}

bool Finger::growing(uint32_t now_ms) const {
  for (int axis = 0; axis < 2; ++axis)
    if (direction(axis) && static_cast<uint32_t>(now_ms - since_[axis]) < finger_growth_ms)
      return true;
  return false;
}

int stick_offset(int axis) {
  // The negative end reaches 32768, one more than the positive; the cap makes both ends give
  // exactly stick_reach.
  int magnitude = std::min(std::abs(axis), 32767);
  if (magnitude <= stick_dead_zone) return 0;
  // Measured from the dead zone's edge, so the offset starts at 0 without a jump: 20000 gives 160
  // * 12000 / 24767 = 77.
  int offset = static_cast<int>(static_cast<int64_t>(stick_reach) * (magnitude - stick_dead_zone) /
                                (32767 - stick_dead_zone));
  return axis < 0 ? -offset : offset;
}

bool steer_direction_of(SDL_Scancode scancode, SteerDirection* direction) {
  switch (scancode) {
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A:
      *direction = SteerDirection::left;
      return true;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D:
      *direction = SteerDirection::right;
      return true;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W:
      *direction = SteerDirection::up;
      return true;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S:
      *direction = SteerDirection::down;
      return true;
    default:
      return false;
  }
}

bool is_button_key(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER ||
         scancode == SDL_SCANCODE_SPACE;
}

}  // namespace stand_in
