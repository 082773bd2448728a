// The program frame on the memory backend: start-up order, the shutdown from wherever the
// window is destroyed, the command line, the cursor counter and screen_init.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/zorv_core/memory_fixture.h"
#include "zorv/sound.h"

using namespace stand_in_testing;

namespace {

// ---- shutdown -----------------------------------------------------------------------------------

struct Observed {
  bool sound_during_run = false;
  bool ran_past_the_destruction = false;
  int presents = 0;
};

// The body of each case: start the screen, hide the pointer, then block in some call that
// pumps messages. A scripted close at frame 5 destroys the window meanwhile.
struct ShutdownCase {
  const char* name;
  void (*block)(Observed*);
};

const ShutdownCase shutdown_cases[] = {
    {"wait_key", [](Observed*) { wait_key(); }},
    {"wait_mouse_event", [](Observed*) { wait_mouse_event(); }},
    {"wait_left_click", [](Observed*) { wait_left_click(); }},
    {"present_screen",
     [](Observed* o) {
       for (int i = 0; i < 1000; ++i, ++o->presents) present_screen();
     }},
    {"present_and_keep",
     [](Observed* o) {
       for (int i = 0; i < 1000; ++i, ++o->presents) present_and_keep();
     }},
};

TEST(Shutdown, ClosingTheWindowEndsWinMainWithZeroFromAnyPump) {
  for (const ShutdownCase& c : shutdown_cases) {
    SCOPED_TRACE(c.name);
    start_fresh({}, "5 close\n");
    Observed o;
    int result = run_program([&](int, char**) {
      screen_init();
      cursor_hide();
      o.sound_during_run = sound_device_exists() && sound_state.sound_available == 1;
      c.block(&o);
      o.ran_past_the_destruction = true;
      return 7;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(o.sound_during_run);
    EXPECT_FALSE(o.ran_past_the_destruction);
    EXPECT_LT(o.presents, 1000);
    EXPECT_FALSE(sound_device_exists());
    EXPECT_EQ(sound_state.sound_available, 0);
    EXPECT_FALSE(main_window_alive());
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(current_cursor(), cursor_state.arrow_cursor);
    ASSERT_GT(memory_call_log_length(), 0);
    EXPECT_EQ(memory_call_at(memory_call_log_length() - 1), MEMORY_SHUTDOWN);
    EXPECT_EQ(memory_calls_out_of_order(), 0);
    EXPECT_EQ(call_count("PostQuitMessage"), 1);
  }
}

TEST(Shutdown, ClosingDuringAPresentInTheFullScreenLayoutEndsWithZero) {
  start_fresh({}, "4 move 320 479\n5 close\n", memory_layout_fullscreen(1));
  bool ran_past = false;
  int y = -1;
  int result = run_program([&](int, char**) {
    screen_init();
    cursor_hide();
    for (int i = 0; i < 1000; ++i) {
      present_screen();
      y = input_state.mouse_state.y;
    }
    ran_past = true;
    return 7;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran_past);
  EXPECT_EQ(y, 399);  // display row 479 is work-screen row 399
  EXPECT_FALSE(sound_device_exists());
  EXPECT_TRUE(pointer_visible());
}

TEST(Shutdown, NormalEndReturnsZeroNotTheApplicationsResult) {
  start_fresh();
  bool ran_past = false;
  int result = run_program([&](int, char**) {
    screen_init();
    present_and_keep();
    destroy_main_window();
    ran_past = true;
    return 42;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran_past);
  EXPECT_FALSE(main_window_alive());
  EXPECT_FALSE(sound_device_exists());
}

TEST(Shutdown, DestroyWithoutAWindowStillShutsDown) {
  start_fresh();
  bool ran_past = false;
  int result = run_program([&](int, char**) {
    frame_state.main_window = nullptr;  // nothing for DestroyWindow to destroy
    destroy_main_window();
    ran_past = true;
    return 42;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran_past);
  EXPECT_FALSE(sound_device_exists());
  EXPECT_EQ(memory_call_at(memory_call_log_length() - 1), MEMORY_SHUTDOWN);
}

TEST(Shutdown, ApplicationReturningByItselfGivesItsResult) {
  start_fresh();
  EXPECT_EQ(run_program([](int, char**) { return 42; }), 42);
  EXPECT_TRUE(main_window_alive());  // nothing destroyed it
}

TEST(Shutdown, WinMainRunsAgainAfterAResume) {
  for (int run = 0; run < 2; ++run) {
    start_fresh({}, "3 close\n");
    bool ran_past = false;
    EXPECT_EQ(run_program([&](int, char**) {
                screen_init();
                wait_key();
                ran_past = true;
                return 5;
              }),
              0);
    EXPECT_FALSE(ran_past);
  }
}

TEST(StartUp, WithoutSoundTheProgramRunsWithoutIt) {
  stand_in::DesktopSettings settings;
  settings.sound = stand_in::SoundSetting::refuse;
  start_fresh(settings);
  int available = -1;
  bool exists = true;
  EXPECT_EQ(run_program([&](int, char**) {
              available = sound_state.sound_available;
              exists = sound_device_exists();
              return 1;
            }),
            1);
  EXPECT_EQ(available, 0);
  EXPECT_FALSE(exists);  // refused the level: released at once
}

// ---- start-up order and screen_init ----------------------------------------------------------

TEST(StartUp, ContractCallsComeInOrder) {
  start_fresh();
  int calls_before_init = -1;
  run_program([&](int, char**) {
    calls_before_init = memory_call_log_length();
    screen_init();
    destroy_main_window();
    return 1;
  });
  ASSERT_EQ(calls_before_init, 2);
  EXPECT_EQ(memory_call_at(0), MEMORY_OPEN_WINDOW);
  EXPECT_EQ(memory_call_at(1), MEMORY_CREATE_BUFFERS);
  std::vector<MemoryCall> init;
  for (int i = 2; i < memory_call_log_length(); ++i) init.push_back(memory_call_at(i));
  EXPECT_EQ(init, (std::vector<MemoryCall>{MEMORY_ADOPT_SYSTEM_COLORS, MEMORY_UPLOAD_PALETTE_RANGE,
                                           MEMORY_PRESENT_SCREEN, MEMORY_SHUTDOWN}));
  int first = -1;
  int count = -1;
  memory_last_upload(&first, &count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(memory_calls_out_of_order(), 0);
  EXPECT_GT(memory_acquire_count(), 0);
  EXPECT_EQ(memory_acquire_count(), memory_release_count());
}

TEST(StartUp, ScreenInitLeavesDefaultColoursPenFifteenAndBothBuffersBlack) {
  const MemoryLayout layouts[] = {memory_layout_windowed(-1), memory_layout_windowed(1),
                                  memory_layout_fullscreen(1), memory_layout_fullscreen(2)};
  for (const MemoryLayout& layout : layouts) {
    SCOPED_TRACE(layout.buffer_size);
    start_fresh({}, "", layout);
    bool drawing_black = false;
    bool shown_black = false;
    int pen = -1;
    PaletteEntry white = {};
    PaletteEntry kept = {};
    bool rest_black = false;
    int result = run_program([&](int, char**) {
      // Leave marks that screen_init must undo, and one it must keep.
      std::memset(memory_drawing_buffer(), 0x55, static_cast<size_t>(layout.buffer_size));
      std::memset(memory_shown_buffer(), 0x66, static_cast<size_t>(layout.buffer_size));
      set_pen_color(3);
      palette_state.palette_store[200] = {1, 2, 3};
      cursor_hide();

      EXPECT_EQ(screen_init(), 1);
      auto black = [&](const unsigned char* b) {
        for (int i = 0; i < layout.buffer_size; ++i)
          if (b[i] != 0) return false;
        return true;
      };
      drawing_black = black(memory_drawing_buffer());
      shown_black = black(memory_shown_buffer());
      pen = pen_state.pen_color;
      white = palette_state.palette_store[15];
      kept = palette_state.palette_store[200];
      rest_black = true;
      for (int i = 16; i < 256; ++i) {
        if (i == 200) continue;
        const PaletteEntry& e = palette_state.palette_store[i];
        if (e.red != 0 || e.green != 0 || e.blue != 0) rest_black = false;
      }
      EXPECT_TRUE(pointer_visible());  // the arrow, whatever the counter says
      return 9;
    });
    EXPECT_EQ(result, 9);
    EXPECT_TRUE(drawing_black);
    EXPECT_TRUE(shown_black);
    EXPECT_EQ(pen, 15);
    EXPECT_EQ(white.red, 61440);
    EXPECT_EQ(white.green, 61440);
    EXPECT_EQ(white.blue, 61440);
    EXPECT_EQ(kept.red, 1);
    EXPECT_EQ(kept.blue, 3);
    EXPECT_TRUE(rest_black);
  }
}

// What fullscreen_build() answers follows the memory backend's layout, so one test process
// runs the frame as either program does.
struct RegistrationCase {
  const char* name;
  MemoryLayout layout;
  int second_registration;  // the class is there already: that registration fails
  int calls_after_failure;  // contract calls when RegisterClassA fails
};

const RegistrationCase registration_cases[] = {
    // The windowed program stops at once; the full-screen one reports success whatever and
    // stops only when the window cannot be made.
    {"windowed", memory_layout_windowed(), 0, 0},
    {"fullscreen", memory_layout_fullscreen(1), 1, 1},
};

TEST(StartUp, ClassRegistrationAsEachProgramTreatsIt) {
  for (const RegistrationCase& c : registration_cases) {
    SCOPED_TRACE(c.name);
    start_fresh({}, "", c.layout);
    EXPECT_EQ(register_output_class(nullptr), 1);
    EXPECT_EQ(register_output_class(nullptr), c.second_registration);

    start_fresh({}, "", c.layout);
    fail_call("RegisterClassA", 0);
    load_cursors(nullptr);
    cursor_hide();
    EXPECT_EQ(run_program([](int, char**) { return 0; }), 1);  // a failed start
    EXPECT_FALSE(program_body_ran());
    EXPECT_EQ(windows_created(), 0);
    EXPECT_TRUE(pointer_visible());
    ASSERT_EQ(memory_call_log_length(), c.calls_after_failure);
    if (c.calls_after_failure > 0) {
      EXPECT_EQ(memory_call_at(0), MEMORY_OPEN_WINDOW);
    }
  }
}

TEST(StartUp, NoWindowMeansNoProgram) {
  start_fresh();
  fail_call("CreateWindowExA", 0);
  EXPECT_EQ(run_program([](int, char**) { return 0; }), 1);  // a failed start
  EXPECT_FALSE(program_body_ran());
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(memory_call_log_length(), 1);  // the attempt to open it, nothing after
  EXPECT_EQ(call_count("DirectSoundCreate"), 0);
}

// ---- command line -------------------------------------------------------------------------------

// Splits a copy of `text` held in a buffer of exactly its size, into a vector of exactly 20
// entries on the heap, so that the sanitizer sees any access past either.
std::vector<std::string> split(const std::string& text) {
  std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
  std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
  std::unique_ptr<char*[]> argv(new char*[20]);
  int argc = split_command_line(argv.get(), buffer.get());
  EXPECT_GE(argc, 1);
  EXPECT_LE(argc, 20);
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

struct SplitCase {
  std::string text;
  std::vector<std::string> words;  // argv, entry 0 included
};

TEST(CommandLine, SplitsAtSpacesOutsideQuotes) {
  const SplitCase cases[] = {
      {"", {""}},
      {"image.mur", {"", "image.mur"}},
      {"image.mur ", {"", "image.mur"}},
      {"one   two", {"", "one", "two"}},
      {"one\ttwo", {"", "one\ttwo"}},
      {"a b  c   ", {"", "a", "b", "c"}},
      {" lead", {"", "", "lead"}},
      // Unquoted, a path with a blank is two words, as ever.
      {"C:\\My Pictures\\wall.gif", {"", "C:\\My", "Pictures\\wall.gif"}},
      // Quoted (a dropped file, "Open with"): one word without its quotes.
      {"\"C:\\My Pictures\\wall.gif\"", {"", "C:\\My Pictures\\wall.gif"}},
      {"\"a b\"", {"", "a b"}},
      {"\"a  b\" c", {"", "a  b", "c"}},
      {"x\"a b\"y z", {"", "xa by", "z"}},       // quotes may stand inside a word
      {"\"\" x", {"", "", "x"}},                 // an empty quoted word is a word
      {"\"a b", {"", "a b"}},                    // an open quote runs to the end
      {"\"a \"\"q\"\" b\"", {"", "a \"q\" b"}},  // doubled inside quotes: one quote
      {"a\"\"b", {"", "ab"}},                    // outside quotes a pair opens and closes
      {"\"dir\\\" x", {"", "dir\\", "x"}},       // a backslash is an ordinary character
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split(c.text), c.words) << "[" << c.text << "]";
}

std::string numbered_words(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? " w" : "w") + std::to_string(i);
  return text;
}

TEST(CommandLine, WordsPastTheNineteenthAreIgnored) {
  std::vector<std::string> words = split(numbered_words(60));
  ASSERT_EQ(words.size(), 20u);
  EXPECT_EQ(words[1], "w1");
  EXPECT_EQ(words[19], "w19");
  EXPECT_EQ(split(numbered_words(19)).size(), 20u);
  EXPECT_EQ(split(numbered_words(18)).size(), 19u);
}

TEST(CommandLine, WinMainCutsALongLineAndIgnoresExtraWords) {
  start_fresh();
  std::vector<std::string> seen;
  EXPECT_EQ(run_program(
                [&](int argc, char** argv) {
                  for (int i = 0; i < argc; ++i) seen.emplace_back(argv[i]);
                  return 0;
                },
                std::string(5000, 'x')),
            0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "");
  EXPECT_EQ(seen[1], std::string(1023, 'x'));

  start_fresh();
  seen.clear();
  run_program(
      [&](int argc, char** argv) {
        for (int i = 0; i < argc; ++i) seen.emplace_back(argv[i]);
        return 0;
      },
      numbered_words(60));
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(seen[19], "w19");
}

// ---- cursor ------------------------------------------------------------------------------------

TEST(Cursor, CounterAndTheTwoCursors) {
  start_fresh();
  load_cursors(nullptr);
  ASSERT_NE(cursor_state.arrow_cursor, nullptr);
  EXPECT_EQ(cursor_state.hidden_cursor, nullptr);  // the program carries no cursor resource
  int sets = call_count("SetCursor");

  EXPECT_EQ(cursor_state.cursor_visibility, 1);
  cursor_hide();
  EXPECT_EQ(cursor_state.cursor_visibility, 0);
  EXPECT_EQ(call_count("SetCursor"), sets + 1);
  EXPECT_FALSE(pointer_visible());
  cursor_hide();
  EXPECT_EQ(cursor_state.cursor_visibility, -1);
  EXPECT_EQ(call_count("SetCursor"), sets + 1);
  cursor_show();
  EXPECT_EQ(cursor_state.cursor_visibility, 0);
  EXPECT_EQ(call_count("SetCursor"), sets + 1);
  EXPECT_FALSE(pointer_visible());
  cursor_show();
  EXPECT_EQ(cursor_state.cursor_visibility, 1);
  EXPECT_EQ(call_count("SetCursor"), sets + 2);
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(current_cursor(), cursor_state.arrow_cursor);
}

TEST(Cursor, RuleFollowsTheCounter) {
  start_fresh();
  load_cursors(nullptr);
  cursor_state.cursor_visibility = 0;
  EXPECT_EQ(apply_cursor_rule(), 0);
  EXPECT_FALSE(pointer_visible());
  cursor_state.cursor_visibility = 1;
  apply_cursor_rule();
  EXPECT_TRUE(pointer_visible());
  cursor_state.cursor_visibility = -3;
  show_arrow_cursor();
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(cursor_state.cursor_visibility, -3);
}

TEST(Cursor, WindowProcedureAnswersSetCursorByTheRule) {
  start_fresh();
  open_window_for_test();
  cursor_state.cursor_visibility = 0;
  user_move(5, 5);  // the stand-in sends WM_SETCURSOR before handing out the move
  poll_mouse_events();
  EXPECT_FALSE(pointer_visible());
  cursor_state.cursor_visibility = 1;
  user_move(6, 6);
  poll_mouse_events();
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(current_cursor(), cursor_state.arrow_cursor);
  memory_backend_stop();
}

}  // namespace
