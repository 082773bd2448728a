// Input: the key map, the translation of key and pointer messages, the rings and the polls.
// Pointer and button input goes through the stand-in's queue to the memory backend's window;
// key messages are also fed to the translation directly, with exact repeat bits.
#include <gtest/gtest.h>

#include "tests/zorv_core/memory_fixture.h"

using namespace stand_in_testing;

namespace {

// Each test starts from a reset library with the memory backend configured but not started. Tests
// that use the user_ functions therefore call open_window_for_test first, while the others pass
// hand-made messages straight to the translation.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { start_fresh(); }
  void TearDown() override { memory_backend_stop(); }
};

// Builds lParam the way Windows packs it: repeat count 1 in the low word and the scan code from
// bit 16. A key-up sets bits 30 and 31 (was down, now released), and a repeated key-down sets bit
// 30 alone. The scan code is the same for every key, so the cases differ only in wParam and these
// flags.
MSG key_message(UINT message, UINT vk, bool repeat) {
  MSG m = {};
  m.message = message;
  m.wParam = vk;
  LPARAM lparam = 1 | static_cast<LPARAM>(0x1E) << 16;
  if (message == WM_KEYUP) lparam |= static_cast<LPARAM>(3) << 30;
  if (repeat) lparam |= static_cast<LPARAM>(1) << 30;
  m.lParam = lparam;
  return m;
}

// A return of 1 means the message was consumed, which holds even for keys that queue nothing, such
// as VK_UP or VK_SHIFT.
void key_down(UINT vk, bool repeat = false) {
  MSG m = key_message(WM_KEYDOWN, vk, repeat);
  EXPECT_EQ(translate_input_message(&m), 1);
}

void key_up(UINT vk) {
  MSG m = key_message(WM_KEYUP, vk, false);
  EXPECT_EQ(translate_input_message(&m), 1);
}

// The keys queued so far, oldest first (taken out of the ring).
std::vector<int> take_keys() {
  // Asking poll_keys before every wait_key keeps the loop from blocking once the ring is empty.
  std::vector<int> keys;
  while (poll_keys() > 0) keys.push_back(wait_key());
  return keys;
}

TEST(MapVirtualKey, EveryKeyGivesALibraryCodeOrNothing) {
  for (int vk = 0; vk < 256; ++vk) {
    int code = map_virtual_key(vk);
    // Backspace, return and escape are the only codes below 32 that the map may give.
    bool control = code == 8 || code == 13 || code == 27;
    // The map gives unshifted characters, so capitals must not appear here. They come from the
    // translation, which knows the shift state. '^' is barred everywhere, as the up arrow and a
    // shifted '6' also show.
    bool printable = code >= 32 && code < 128 && code != '^' && !(code >= 'A' && code <= 'Z');
    EXPECT_TRUE(code == 0 || control || printable) << "vk " << vk << " gives " << code;
  }
}

// What the walk reads from the keys a walker presses (the main loop takes '0' to '7' as the
// map's scale), through the whole translation of key messages.
TEST_F(InputTest, TheKeysAWalkerPressesGiveWhatTheWalkReads) {
  struct KeyCase {
    UINT vk;
    std::vector<int> keys;
    int held;  // the library code marked held while the key is down, or 0
  };
  const KeyCase cases[] = {
      {'0', {'0'}, '0'},        {'7', {'7'}, '7'},
      {VK_NUMPAD0, {'0'}, '0'}, {VK_NUMPAD0 + 7, {'7'}, '7'},
      {'M', {'m'}, 'm'},        {VK_LEFT, {'<'}, '<'},
      {VK_RIGHT, {'>'}, '>'},   {VK_DOWN, {'v'}, 'v'},
      {VK_UP, {}, 0},  // nothing at all
      {VK_RETURN, {13}, 13},    {VK_ESCAPE, {27}, 27},
      {VK_SHIFT, {}, 0},
  };
  // The held mark is read between press and release, while the characters are taken only after the
  // release. The comparison therefore also shows that key_up queues nothing of its own.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.vk);
    key_down(c.vk);
    if (c.held != 0) {
      EXPECT_EQ(input_state.key_held[c.held], 1);
    }
    key_up(c.vk);
    EXPECT_EQ(take_keys(), c.keys);
    if (c.held != 0) {
      EXPECT_EQ(input_state.key_held[c.held], 0);
    }
  }
}

// Letters ignore the repeat bit: three key-downs, two of them repeats, give three characters.
// Arrows behave differently, as the next test shows.
TEST_F(InputTest, HeldLetterQueuesItsCharacterOnEveryRepeat) {
  key_down('A');
  key_down('A', true);
  key_down('A', true);
  key_up('A');
  EXPECT_EQ(take_keys(), (std::vector<int>{'a', 'a', 'a'}));
  EXPECT_EQ(input_state.key_held[int{'a'}], 0);
}

// The first key-down queues '<' and the two repeats add nothing, so code that wants continuous
// movement has to read key_held instead of the ring.
TEST_F(InputTest, HeldArrowQueuesItsCodeOnceAndMarksTheKeyHeld) {
  key_down(VK_LEFT);
  key_down(VK_LEFT, true);
  key_down(VK_LEFT, true);
  EXPECT_EQ(input_state.key_held[int{'<'}], 1);
  // 0x80 is the high bit of a Windows keyboard-state byte, which marks the key as down.
  EXPECT_EQ(input_state.keyboard_state[VK_LEFT], 0x80);
  key_up(VK_LEFT);
  EXPECT_EQ(input_state.key_held[int{'<'}], 0);
  EXPECT_EQ(input_state.keyboard_state[VK_LEFT], 0);
  EXPECT_EQ(take_keys(), (std::vector<int>{'<'}));
}

TEST_F(InputTest, UpKeyYieldsNothing) {
  key_down(VK_UP);
  EXPECT_EQ(poll_keys(), 0);
  EXPECT_EQ(input_state.key_held[int{'^'}], 0);
}

// Shift queues nothing itself but is recorded in the keyboard state. The same 'A' key therefore
// gives 'A' before shift is released and 'a' after it.
TEST_F(InputTest, ShiftReachesThePlatformTranslation) {
  key_down(VK_SHIFT);
  key_down('A');
  key_up('A');
  key_up(VK_SHIFT);
  key_down('A');
  EXPECT_EQ(take_keys(), (std::vector<int>{'A', 'a'}));
}

TEST_F(InputTest, ShiftedLetterThroughTheMessageQueue) {
  open_window_for_test();
  user_key('A', true);
  // The count is 1 because the shift messages around the letter add nothing to the ring.
  EXPECT_EQ(poll_keys(), 1);
  EXPECT_EQ(wait_key(), 'A');
  EXPECT_EQ(input_state.keyboard_state[VK_SHIFT], 0);  // released again
}

// Shift is never released here, so '7' is translated as '&'. This shows that dropping '^' leaves
// neither a stale entry nor a broken shift state behind.
TEST_F(InputTest, KeyTranslatedToCircumflexQueuesNothing) {
  key_down(VK_SHIFT);
  key_down('6');  // '^' on the layout the stand-in uses
  EXPECT_EQ(poll_keys(), 0);
  key_down('7');  // '&': the next key still comes through
  EXPECT_EQ(take_keys(), (std::vector<int>{'&'}));
}

// Only the listed accented vowels fold to their base letter. The last four rows must come back
// unchanged, among them 0xE1 and the capital 0xC9, so the fold is a fixed list and not a general
// removal of accents.
TEST_F(InputTest, WaitKeyFoldsAccentedLetters) {
  struct Fold {
    int code;
    int returned;
  };
  const Fold folds[] = {
      {0xE9, 'e'}, {0xE8, 'e'}, {0xEA, 'e'},  {0xEB, 'e'},  {0xE0, 'a'},  {0xE2, 'a'},
      {0xE4, 'a'}, {0xEF, 'i'}, {0xEE, 'i'},  {0xFB, 'u'},  {0xF9, 'u'},  {0xFC, 'u'},
      {0xF4, 'o'}, {0xF6, 'o'}, {0xE7, 0xE7}, {0xC9, 0xC9}, {0xE1, 0xE1}, {'e', 'e'},
  };
  for (const Fold& f : folds) {
    queue_key(f.code);
    EXPECT_EQ(wait_key(), f.returned) << "code " << f.code;
  }
}

// A full ring refuses new keys and does not overwrite the oldest. The 257th is a capital 'Z',
// which the repeating 'a' to 'z' pattern cannot contain, so it would be noticed if it replaced an
// entry.
TEST_F(InputTest, KeyRingKeepsTheFirst256) {
  for (int i = 0; i < 256; ++i) queue_key('a' + i % 26);
  queue_key('Z');  // the 257th
  EXPECT_EQ(poll_keys(), 256);
  std::vector<int> keys = take_keys();
  ASSERT_EQ(keys.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(keys[i], 'a' + i % 26) << i;
  EXPECT_EQ(poll_keys(), 0);
}

// Presses alternate between left (kind 1) and right (kind 5), each at its own x. The 33rd, at x
// 32, finds the ring full and is dropped, and each event keeps the position it was made at, not
// the latest one.
TEST_F(InputTest, MouseRingKeepsTheFirst32ButtonEvents) {
  open_window_for_test();
  for (int i = 0; i < 33; ++i) {
    user_move(i, 7);
    user_button(true, i % 2 == 0);
  }
  EXPECT_EQ(poll_mouse_events(), 32);
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(take_mouse_event(), i % 2 == 0 ? 1 : 5) << i;
    EXPECT_EQ(input_state.last_mouse_event.x, i);
    EXPECT_EQ(input_state.last_mouse_event.y, 7);
  }
  EXPECT_EQ(take_mouse_event(), 0);
}

TEST_F(InputTest, TakeOnEmptyQueueLeavesTheLastEvent) {
  open_window_for_test();
  user_move(100, 50);
  user_button(false, true);
  EXPECT_EQ(take_mouse_event(), 2);
  MouseEvent before = input_state.last_mouse_event;
  EXPECT_EQ(take_mouse_event(), 0);
  EXPECT_EQ(input_state.last_mouse_event.kind, before.kind);
  EXPECT_EQ(input_state.last_mouse_event.x, 100);
  EXPECT_EQ(input_state.last_mouse_event.y, 50);
  EXPECT_EQ(input_state.last_mouse_event.time, before.time);
}

// The values of buttons act as flags for buttons that are up: 1 with only the left down, 3 with
// both up, 2 with only the right down. Each poll lets the waiting messages reach the state before
// it is read.
TEST_F(InputTest, MoveQueuesNothingButUpdatesTheState) {
  open_window_for_test();
  user_move(10, 20);
  user_button(true, true);
  user_move(30, 40);
  EXPECT_EQ(poll_mouse_events(), 1);
  EXPECT_EQ(input_state.mouse_state.x, 30);
  EXPECT_EQ(input_state.mouse_state.y, 40);
  EXPECT_EQ(input_state.mouse_state.buttons, 1);
  EXPECT_EQ(input_state.last_move_x, 30);
  EXPECT_EQ(input_state.last_move_y, 40);
  user_button(false, true);
  poll_mouse_events();
  EXPECT_EQ(input_state.mouse_state.buttons, 3);
  user_button(true, false);
  poll_mouse_events();
  EXPECT_EQ(input_state.mouse_state.buttons, 2);
}

struct PositionCase {
  MemoryLayout layout;
  int display_x, display_y;
  int x, y;
};

// The origin is subtracted first: on the 480-row page y 479 becomes 439 and is cut to 399, while y
// 10 becomes -30 and is cut to 0. With zoom 2 the position is halved and truncated, so (3, 5)
// gives (1, 2). An x of 700 stops at 639, but 10001 and 65535 give 0.
TEST_F(InputTest, PointerPositionsAreForcedIntoTheWorkScreen) {
  const PositionCase cases[] = {
      {memory_layout_fullscreen(1), 5, 10, 5, 0},
      {memory_layout_fullscreen(1), 5, 479, 5, 399},
      {memory_layout_fullscreen(1), 5, 40, 5, 0},
      {memory_layout_fullscreen(1), 5, 41, 5, 1},
      {memory_layout_fullscreen(1), 700, 100, 639, 60},
      {memory_layout_fullscreen(1), 65535, 100, 0, 60},
      {memory_layout_windowed(), 639, 399, 639, 399},
      {memory_layout_windowed(), 12, 65535, 12, 0},
      {memory_layout_windowed(), 10001, 400, 0, 399},
      {memory_layout_fullscreen(2), 1279, 799, 639, 399},
      {memory_layout_fullscreen(2), 3, 5, 1, 2},
  };
  for (const PositionCase& c : cases) {
    // The layout is chosen when the window and buffers are set up, so every case needs a complete
    // restart and its own stop.
    start_fresh({}, "", c.layout);
    open_window_for_test(c.layout);
    user_move(c.display_x, c.display_y);
    user_button(true, true);
    ASSERT_EQ(take_mouse_event(), 1);
    EXPECT_EQ(input_state.last_mouse_event.x, c.x) << c.display_x << "," << c.display_y;
    EXPECT_EQ(input_state.last_mouse_event.y, c.y) << c.display_x << "," << c.display_y;
    EXPECT_EQ(input_state.mouse_state.x, c.x);
    EXPECT_EQ(input_state.mouse_state.y, c.y);
    memory_backend_stop();
  }
}

// The message goes straight to the translation, so no window is needed. Only 0x5678 of the stamp
// survives, which means event times wrap every 65536 milliseconds.
TEST_F(InputTest, EventTimeIsTheLow16BitsOfTheStamp) {
  MSG m = {};
  m.message = WM_RBUTTONUP;
  m.lParam = MAKELPARAM(1, 2);
  m.time = 0x12345678;
  EXPECT_EQ(translate_input_message(&m), 1);
  EXPECT_EQ(take_mouse_event(), 6);
  EXPECT_EQ(input_state.last_mouse_event.time, 0x5678);
}

// A return of 0 leaves the message to the caller. WM_CHAR is among these because characters are
// already produced from the key-down.
TEST_F(InputTest, OtherMessagesAreNotConsumed) {
  const UINT others[] = {WM_PAINT,       WM_SYSKEYDOWN,  WM_LBUTTONDBLCLK,
                         WM_MBUTTONDOWN, WM_ACTIVATEAPP, WM_CHAR};
  for (UINT message : others) {
    MSG m = {};
    m.message = message;
    EXPECT_EQ(translate_input_message(&m), 0) << message;
  }
}

TEST_F(InputTest, FlushDiscardsInputWaitingInThePlatformQueue) {
  open_window_for_test();
  // 'x' is already in the ring while the button and 'B' still wait in the platform queue, so the
  // flush has to empty both places.
  queue_key('x');
  user_button(true, true);
  user_key('B');
  flush_input();
  EXPECT_EQ(take_mouse_event(), 0);
  EXPECT_EQ(poll_keys(), 0);
  EXPECT_EQ(input_state.mouse_state.buttons, 1);  // the state stays as the input left it
}

}  // namespace
