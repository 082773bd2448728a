// ToAscii on the headless host (no layout of its own: the US layout answers), and the key
// tables the script uses.
#include <gtest/gtest.h>

#include "platform/standin/core/core.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

// Hands ToAscii a key state array of its own, all keys up except perhaps Shift, so the answer does
// not depend on the real keyboard. The high bit, 0x80, marks a key as down. Returns the number of
// characters written to c.
int to_ascii(UINT vk, bool shift, WORD* c) {
  BYTE state[256] = {};
  if (shift) state[VK_SHIFT] = 0x80;
  return ToAscii(vk, 0, state, c, 0);
}

TEST(ToAscii, UsLayoutWithShiftFromTheKeyStateArray) {
  stand_in_testing::reset();
  struct Case {
    UINT vk;
    bool shift;
    int expected;  // 0: no character
  };
  const Case cases[] = {
      {'A', false, 'a'},          {'A', true, 'A'},
      {'Z', true, 'Z'},           {'0', false, '0'},
      {'7', false, '7'},          {'1', true, '!'},
      {VK_SPACE, false, ' '},     {VK_RETURN, false, 13},
      {VK_BACK, false, 8},        {VK_ESCAPE, false, 27},
      {VK_OEM_COMMA, false, ','}, {VK_OEM_2, true, '?'},
      {VK_OEM_6, false, ']'},     {VK_NUMPAD0 + 5, false, '5'},
      {VK_MULTIPLY, false, '*'},  {VK_F1, false, 0},
      {VK_LEFT, false, 0},        {VK_UP, false, 0},
      {VK_SHIFT, true, 0},        {VK_F12, true, 0},
  };
  for (const Case& c : cases) {
    // A filler no case expects: a call that returns 1 without storing a character, or leaves the
    // high byte unset, fails the comparison.
    WORD ch = 0xBEEF;
    int n = to_ascii(c.vk, c.shift, &ch);
    if (c.expected == 0) {
      EXPECT_EQ(n, 0) << "vk " << c.vk;
    } else {
      EXPECT_EQ(n, 1) << "vk " << c.vk;
      EXPECT_EQ(ch, c.expected) << "vk " << c.vk << " shift " << c.shift;
    }
  }
}

TEST(ToAscii, NoBufferOrNoStateArray) {
  stand_in_testing::reset();
  // Without a buffer even a key that has a character gives 0. Without a state array Shift counts
  // as up, hence the lower-case letter below.
  EXPECT_EQ(ToAscii('A', 0, nullptr, nullptr, 0), 0);
  WORD ch = 0;
  EXPECT_EQ(ToAscii('A', 0, nullptr, &ch, 0), 1);
  EXPECT_EQ(ch, 'a');
}

TEST(KeyTables, NamesCharactersAndScanCodes) {
  EXPECT_EQ(stand_in::key_from_name("LEFT"), static_cast<UINT>(VK_LEFT));
  // Names match in either case.
  EXPECT_EQ(stand_in::key_from_name("up"), static_cast<UINT>(VK_UP));
  EXPECT_EQ(stand_in::key_from_name("F1"), static_cast<UINT>(VK_F1));
  EXPECT_EQ(stand_in::key_from_name("F12"), static_cast<UINT>(VK_F12));
  // 0 means no such key; the function keys end at F12 here.
  EXPECT_EQ(stand_in::key_from_name("F13"), 0u);
  EXPECT_EQ(stand_in::key_from_name("NUMPAD5"), static_cast<UINT>(VK_NUMPAD0 + 5));
  EXPECT_EQ(stand_in::key_from_name("RETURN"), static_cast<UINT>(VK_RETURN));
  EXPECT_EQ(stand_in::key_from_name("ESCAPE"), static_cast<UINT>(VK_ESCAPE));
  EXPECT_EQ(stand_in::key_from_name("SPACE"), static_cast<UINT>(VK_SPACE));
  EXPECT_EQ(stand_in::key_from_name("SHIFT"), static_cast<UINT>(VK_SHIFT));
  EXPECT_EQ(stand_in::key_from_name("NOPE"), 0u);
  UINT vk = 0;
  // Starts as true so that the first lookup has to clear it: 'a' needs no Shift.
  bool shift = true;
  ASSERT_TRUE(stand_in::key_for_character('a', &vk, &shift));
  EXPECT_EQ(vk, static_cast<UINT>('A'));
  EXPECT_FALSE(shift);
  ASSERT_TRUE(stand_in::key_for_character('A', &vk, &shift));
  EXPECT_TRUE(shift);
  ASSERT_TRUE(stand_in::key_for_character('(', &vk, &shift));
  EXPECT_EQ(vk, static_cast<UINT>('9'));
  EXPECT_TRUE(shift);
  ASSERT_TRUE(stand_in::key_for_character('#', &vk, &shift));
  EXPECT_EQ(vk, static_cast<UINT>('3'));
  // A control character has no entry, and the lookup reports that by returning false.
  EXPECT_FALSE(stand_in::key_for_character('\x01', &vk, &shift));
  // Every character a key types comes back from that key.
  for (int c = 32; c < 127; ++c) {
    ASSERT_TRUE(stand_in::key_for_character(static_cast<char>(c), &vk, &shift)) << c;
    EXPECT_EQ(stand_in::us_layout_character(vk, shift), c) << c;
  }
  EXPECT_EQ(stand_in::scan_code_of('Q'), 0x10u);
  EXPECT_EQ(stand_in::scan_code_of('A'), 0x1Eu);
  EXPECT_EQ(stand_in::scan_code_of('M'), 0x32u);
  EXPECT_EQ(stand_in::scan_code_of('1'), 0x02u);
  // VK_F1 + 9 is F10; F1 to F10 have consecutive scan codes from 0x3B, and 0x3B + 9 = 0x44.
  EXPECT_EQ(stand_in::scan_code_of(VK_F1 + 9), 0x44u);
  EXPECT_EQ(stand_in::scan_code_of(VK_SPACE), 0x39u);
}

}  // namespace
