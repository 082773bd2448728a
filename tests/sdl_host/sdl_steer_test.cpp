// The SDL host's finger, checked against what it is for: a held key moves the pointer away
// from the centre steadily, reaching its distance in about half a second; let go, the pointer
// is back at the centre; opposite keys cancel; a stick sets the offset in proportion to its
// deflection beyond a dead zone. And which keys steer, and which are the left button.
#include "platform/standin/host/sdl/sdl_steer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using stand_in::Finger;
using stand_in::SteerDirection;

struct Offset {
  int dx, dy;
};

Offset at(const Finger& f, uint32_t ms) {
  Offset o{};
  f.offset(ms, &o.dx, &o.dy);
  return o;
}

TEST(SdlSteer, AHeldKeyGrowsSteadilyToItsDistanceInHalfASecondAndLetGoIsTheCentre) {
  Finger f;
  EXPECT_FALSE(f.holding());
  EXPECT_EQ(at(f, 0).dx, 0);
  const uint32_t t0 = 1000;
  f.key(SteerDirection::left, true, t0);
  EXPECT_TRUE(f.holding());
  int last = 1;
  for (uint32_t ms = 0; ms <= 800; ms += 20) {
    Offset o = at(f, t0 + ms);
    EXPECT_EQ(o.dy, 0);
    EXPECT_LE(o.dx, 0) << ms;
    EXPECT_LT(o.dx, last + 1) << "never back towards the centre while held, at " << ms;
    last = o.dx;
    // Steady: in proportion to the time held, until the distance is reached.
    double expected = -stand_in::finger_reach * std::min(1.0, ms / 500.0);
    EXPECT_NEAR(o.dx, expected, 1.0) << ms;
    EXPECT_EQ(f.growing(t0 + ms), ms < 500) << ms;
  }
  // "About half a second": well on the way at a quarter of a second, there at half.
  EXPECT_NEAR(at(f, t0 + 250).dx, -stand_in::finger_reach / 2, 1);
  EXPECT_EQ(at(f, t0 + 500).dx, -stand_in::finger_reach);
  EXPECT_EQ(at(f, t0 + 60000).dx, -stand_in::finger_reach);  // held long: a steady offset
  f.key(SteerDirection::left, false, t0 + 900);
  EXPECT_FALSE(f.holding());
  EXPECT_EQ(at(f, t0 + 900).dx, 0);
  EXPECT_FALSE(f.growing(t0 + 900));
}

TEST(SdlSteer, TwoAxesAtOnceOppositeKeysCancelAndAChangeStartsAfresh) {
  Finger f;
  f.key(SteerDirection::up, true, 0);
  f.key(SteerDirection::right, true, 250);
  Offset o = at(f, 500);
  EXPECT_EQ(o.dy, -stand_in::finger_reach);  // up: forwards, towards the top of the picture
  EXPECT_NEAR(o.dx, stand_in::finger_reach / 2, 1);
  f.key(SteerDirection::left, true, 600);  // both left and right: neither
  EXPECT_EQ(at(f, 700).dx, 0);
  EXPECT_TRUE(f.holding());                   // up is still held
  f.key(SteerDirection::right, false, 1000);  // left alone now, from nothing
  EXPECT_EQ(at(f, 1000).dx, 0);
  EXPECT_NEAR(at(f, 1250).dx, -stand_in::finger_reach / 2, 1);
  f.key(SteerDirection::down, true, 1300);
  EXPECT_EQ(at(f, 1400).dy, 0);
  f.let_go();
  EXPECT_FALSE(f.holding());
  Offset none = at(f, 2000);
  EXPECT_EQ(none.dx, 0);
  EXPECT_EQ(none.dy, 0);
}

TEST(SdlSteer, TheStickSetsTheOffsetInProportionBeyondItsDeadZone) {
  struct Case {
    int axis, offset;
  };
  const int r = stand_in::stick_reach, dz = stand_in::stick_dead_zone;
  const Case cases[] = {
      {0, 0},
      {dz, 0},  // at rest, as sticks seldom are at exactly 0
      {-dz, 0},
      {dz + 1, 0},
      {32767, r},  // full deflection
      {-32768, -r},
      {dz + (32767 - dz) / 2, r / 2 - 1},  // half way beyond the dead zone: half the distance
      {-(dz + (32767 - dz) / 4), -(r / 4 - 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(stand_in::stick_offset(c.axis), c.offset) << c.axis;
  // Between, it grows with the deflection and never jumps.
  int last = 0;
  for (int a = 0; a <= 32767; a += 97) {
    int o = stand_in::stick_offset(a);
    EXPECT_GE(o, last);
    EXPECT_LE(o - last, 2) << a;
    last = o;
  }
  Finger f;
  f.stick(32767, -32768);
  EXPECT_TRUE(f.holding());
  EXPECT_FALSE(f.growing(0));  // the stick's offset is there at once
  Offset o = at(f, 0);
  EXPECT_EQ(o.dx, r);
  EXPECT_EQ(o.dy, -r);
  f.key(SteerDirection::right, true, 0);  // a key adds to it
  EXPECT_EQ(at(f, 500).dx, r + stand_in::finger_reach);
  f.key(SteerDirection::right, false, 500);
  f.stick(dz / 2, -dz / 2);
  EXPECT_FALSE(f.holding());
}

TEST(SdlSteer, ArrowKeysAndWasdByTheirPlaceSteerEnterAndSpaceAreTheLeftButton) {
  struct Case {
    SDL_Scancode scancode;
    bool steers;
    SteerDirection direction;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LEFT, true, SteerDirection::left},
      {SDL_SCANCODE_RIGHT, true, SteerDirection::right},
      {SDL_SCANCODE_UP, true, SteerDirection::up},
      {SDL_SCANCODE_DOWN, true, SteerDirection::down},
      {SDL_SCANCODE_A, true, SteerDirection::left},
      {SDL_SCANCODE_D, true, SteerDirection::right},
      {SDL_SCANCODE_W, true, SteerDirection::up},
      {SDL_SCANCODE_S, true, SteerDirection::down},
      {SDL_SCANCODE_0, false, {}},  // 0 to 7 set the map's scale
      {SDL_SCANCODE_7, false, {}},
      {SDL_SCANCODE_Q, false, {}},
      {SDL_SCANCODE_KP_4, false, {}},
  };
  for (const Case& c : cases) {
    SteerDirection d{};
    EXPECT_EQ(stand_in::steer_direction_of(c.scancode, &d), c.steers)
        << SDL_GetScancodeName(c.scancode);
    if (c.steers) {
      EXPECT_EQ(d, c.direction) << SDL_GetScancodeName(c.scancode);
    }
  }
  EXPECT_TRUE(stand_in::is_button_key(SDL_SCANCODE_RETURN));
  EXPECT_TRUE(stand_in::is_button_key(SDL_SCANCODE_KP_ENTER));
  EXPECT_TRUE(stand_in::is_button_key(SDL_SCANCODE_SPACE));
  EXPECT_FALSE(stand_in::is_button_key(SDL_SCANCODE_1));
}

}  // namespace
