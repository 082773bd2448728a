// Recording the input (KORVATH_RECORD) and playing it back: a live host that posts input at
// random places (as the SDL and web hosts may, at their input turns and in waits) drives a
// program that looks at its messages in every way the stand-in offers; the recording, played
// back by the headless host, must give that program the same messages at the same places.
// Also: the recording's first line and how a playback says it differs, and files that cannot
// be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/host/headless/headless_host.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/output_file.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/user/host_input.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

using namespace stand_in;

std::string temp_dir() {
  std::string t = (std::filesystem::temp_directory_path() / "korvath-recording-XXXXXX").string();
  return mkdtemp(t.data()) ? t : "";
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the program saw, in order, without the time stamps (a host's own clock).
std::vector<std::string> seen;

void note(const std::string& what) { seen.push_back(what); }

LRESULT proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  if (m == WM_ACTIVATEAPP) note("activate " + std::to_string(wp));
  return DefWindowProcA(w, m, wp, lp);
}

HWND open_window() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "OutputWClass";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "OutputWClass", "Korvath", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400,
                         nullptr, nullptr, nullptr, nullptr);
}

// The user of a real host: input at the host's input turns and in every wait, some of it at
// a place other than the last move, with keys a layout of its own types.
std::vector<std::pair<std::string, std::vector<uint8_t>>> shots;

class LiveHost final : public Host {
 public:
  explicit LiveHost(unsigned seed) : rng_(seed) {}

  void open_window(const std::string&, int, int) override {}
  void enter_exclusive(int, int) override {}
  void close_window() override {}
  void show_frame() override {}
  void palette_changed() override {}
  void message_box(const std::string&, const std::string&) override {}
  void set_pointer_visible(bool) override {}
  uint32_t now_ms() override { return ++ms_; }
  int refresh_hz() override { return 60; }
  int layout_character(UINT vk, bool shift) override {
    // A layout whose digit row types other characters, as a French one does.
    if (vk >= '0' && vk <= '9')
      return shift ? static_cast<int>(vk) : static_cast<int>(0xE0 + (vk - '0'));
    return -1;
  }

  void poll() override {
    if (input_turn() && chance(3)) act(1 + static_cast<int>(rng_() % 3));
  }
  void wait() override { act(1 + static_cast<int>(rng_() % 4)); }

 private:
  bool chance(unsigned one_in) { return rng_() % one_in == 0; }

  void act(int count) {
    for (int i = 0; i < count; ++i) {
      switch (rng_() % 9) {
        case 0:
        case 1:
          x_ = static_cast<int>(rng_() % 700) - 30;
          y_ = static_cast<int>(rng_() % 460) - 30;
          post_pointer(WM_MOUSEMOVE, x_, y_, buttons_);
          break;
        case 2: {
          bool left = chance(2);
          WPARAM flag = left ? MK_LBUTTON : MK_RBUTTON;
          bool down = !(buttons_ & flag);
          buttons_ = down ? buttons_ | flag : buttons_ & ~flag;
          // Now and then where the pointer has not moved to first.
          if (chance(3)) x_ = static_cast<int>(rng_() % 640), y_ = static_cast<int>(rng_() % 400);
          UINT message = left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                              : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
          post_pointer(message, x_, y_, buttons_);
          break;
        }
        case 3:
        case 4: {
          static const UINT keys[] = {
              'A', 'Q', '5', '0', VK_LEFT, VK_SHIFT, VK_F1, VK_OEM_1, VK_NUMPAD0 + 7, VK_MENU};
          UINT vk = keys[rng_() % (sizeof keys / sizeof keys[0])];
          bool down = !held_[vk] || chance(3);  // a held key may repeat
          bool system = chance(5);
          UINT message =
              down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
          post_key(message, vk, scan_code_of(vk), down && held_[vk]);
          held_[vk] = down;
          break;
        }
        case 5:
          focused_ = !focused_;
          post_focus(focused_);
          break;
        case 6:
          // A screenshot: what the display shows now, which the playback captures.
          shots.push_back({"shot" + std::to_string(++shots_), desktop_picture().raw});
          record_capture(shots.back().first);
          post_pointer(WM_MOUSEMOVE, x_, y_, buttons_);
          break;
        default:
          post_pointer(WM_MOUSEMOVE, x_, y_, buttons_);
          break;
      }
    }
  }

  std::mt19937 rng_;
  uint32_t ms_ = 0;
  int x_ = 0, y_ = 0;
  WPARAM buttons_ = 0;
  bool held_[256] = {};
  bool focused_ = true;
  int shots_ = 0;
};

// The keys held, as the program keeps them from its key messages.
BYTE key_state[256];

std::string message_text(const MSG& m) {
  std::string t =
      std::to_string(m.message) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
  if (m.message == WM_KEYDOWN) {
    key_state[m.wParam & 0xFF] = 0x80;
    // The character the layout gives, with Shift as the keys left it.
    WORD chars[2] = {};
    int n = ToAscii(static_cast<UINT>(m.wParam), 0, key_state, chars, 0);
    t += " types " + std::to_string(n ? chars[0] : 0);
  }
  if (m.message == WM_KEYUP) key_state[m.wParam & 0xFF] = 0;
  return t;
}

// A program that shows pictures, looks at its messages every way (one, all, waiting for
// one) and throws some away, in an order of its own; everything it takes is noted with the
// step it was taken at.
void run_program(HWND w, unsigned seed, int steps) {
  std::mt19937 order(seed * 7 + 1);
  std::fill(std::begin(key_state), std::end(key_state), static_cast<BYTE>(0));
  MSG msg;
  for (int step = 0; step < steps; ++step) {
    std::string at = std::to_string(step) + ": ";
    switch (order() % 6) {
      case 0:
      case 1:
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
        break;
      case 2:
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          note(at + message_text(msg));
          DispatchMessageA(&msg);
        }
        break;
      case 3:
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          note(at + message_text(msg));
          DispatchMessageA(&msg);
        }
        break;
      case 4:
        if (GetMessageA(&msg, nullptr, 0, 0) > 0) {
          note(at + message_text(msg));
          DispatchMessageA(&msg);
        }
        break;
      case 5:
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {  // thrown away
        }
        break;
    }
  }
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> captured() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> got;
  for (const Capture& c : stand_in_testing::captures()) got.push_back({c.name, c.picture.raw});
  return got;
}

TEST(Recording, PlayedBackTheProgramGetsTheSameMessagesAtTheSamePlaces) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string path = dir + "/walk" + std::to_string(seed) + ".txt";
    stand_in_testing::reset();
    set_program_name("recording_test");
    install_host(std::make_unique<LiveHost>(seed));
    ASSERT_TRUE(start_recording(path, 60));
    seen.clear();
    shots.clear();
    HWND w = open_window();
    run_program(w, seed, 400);
    std::vector<std::string> live = seen;
    finish_recording();
    std::string script = read_text(path);
    ASSERT_EQ(script.rfind("# korvath ", 0), 0u) << script;

    Script parsed = parse_script(script);
    EXPECT_TRUE(parsed.problems.empty())
        << parsed.problems[0].line << ": " << parsed.problems[0].message;
    stand_in_testing::reset({}, script);
    seen.clear();
    w = open_window();
    run_program(w, seed, 400);
    EXPECT_EQ(seen, live);
    EXPECT_EQ(captured(), shots);
    EXPECT_FALSE(live.empty());
  }
  std::filesystem::remove_all(dir);
}

TEST(Recording, AScriptRecordedAsItPlaysIsWrittenBackTheSame) {
  // Recording a playback gives the recording again (a hand-written script becomes one).
  std::string dir = temp_dir();
  const char* hand =
      "0 move 10 20\n3 press left\n3 key A\n9 keydown SHIFT\n9 key 5\n9 keyup SHIFT\n"
      "12 release left 30 40\n12 capture here\n20 deactivate\n20 activate\n";
  std::string first, second;
  for (std::string* out : {&first, &second}) {
    stand_in_testing::reset({}, out == &first ? hand : first);
    set_program_name("recording_test");
    ASSERT_TRUE(start_recording(dir + "/r.txt", 0));
    HWND w = open_window();
    run_program(w, 3, 300);
    finish_recording();
    *out = read_text(dir + "/r.txt");
  }
  EXPECT_EQ(second, first);
  EXPECT_NE(first.find("keydown SHIFT"), std::string::npos) << first;
  EXPECT_NE(first.find("release left 30 40"), std::string::npos) << first;
  std::filesystem::remove_all(dir);
}

TEST(Recording, TheFirstLineAndWhatAPlaybackSaysWhenItDiffers) {
  DesktopSettings eight;
  DesktopSettings sixteen;
  sixteen.depth = 16;
  DesktopSettings no_palette;
  no_palette.hardware_palette = false;
  DesktopSettings small;
  small.screen_width = 800;
  small.screen_height = 600;
  struct Case {
    const char* recorded;  // the recording's first line
    DesktopSettings now;
    int refresh_now;
    const char* said;  // "" when nothing is
  } cases[] = {
      {"# korvath 1.0 maze_windowed depth=8 screen=1024x768 refresh=60", eight, 60, ""},
      {"# korvath 1.0 maze_windowed depth=8 screen=1024x768 refresh=60", eight, 0, ""},
      {"# korvath 1.0 maze_windowed depth=8 screen=1024x768 refresh=0", eight, 60, ""},
      {"# korvath 1.0 maze_fullscreen depth=8 screen=1024x768 refresh=60", eight, 60,
       "korvath: w.txt was recorded with maze_fullscreen; this run has maze_windowed, so the "
       "walk may not be the recorded one"},
      {"# korvath 1.0 maze_windowed depth=8 screen=1024x768 refresh=60", sixteen, 60,
       "korvath: w.txt was recorded with depth 8; this run has depth 16, so the walk may not "
       "be the recorded one"},
      {"# korvath 1.0 maze_windowed depth=8 screen=1024x768 refresh=60", no_palette, 30,
       "korvath: w.txt was recorded with depth 8, refresh 60 Hz; this run has depth "
       "8-nopalette, refresh 30 Hz, so the walk may not be the recorded one"},
      {"# korvath 0.9 maze_windowed depth=8 screen=1024x768 refresh=60", small, 60,
       "korvath: w.txt was recorded with version 0.9, screen 1024x768; this run has version "
       "1.0, screen 800x600, so the walk may not be the recorded one"},
      {"# a script of my own", sixteen, 60, ""},
      {"0 move 1 2", sixteen, 60, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    stand_in_testing::reset(c.now);
    set_program_name("/usr/bin/maze_windowed");
    EXPECT_EQ(
        recording_differences(std::string(c.recorded) + "\n10 close\n", "w.txt", c.refresh_now),
        c.said);
  }
  stand_in_testing::reset(no_palette);
  set_program_name("build/bin/maze_fullscreen");
  EXPECT_EQ(recording_header(60),
            "# korvath 1.0 maze_fullscreen depth=8-nopalette screen=1024x768 refresh=60");
  EXPECT_EQ(recorded_refresh_hz(recording_header(60) + "\n"), 60);
}

TEST(Recording, AFileThatCannotBeWrittenLeavesNothingAndTheRunGoesOn) {
  std::string dir = temp_dir();
  struct Case {
    std::string path;
  } cases[] = {{dir + "/no/such/folder/r.txt"}, {dir}, {"/proc/r.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    stand_in_testing::reset({}, "1 move 5 5\n");
    EXPECT_FALSE(start_recording(c.path, 0));
    EXPECT_FALSE(recording());
    HWND w = open_window();
    run_program(w, 5, 50);  // goes on unrecorded
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A file abandoned half-way leaves nothing either.
  {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.open(dir + "/half.gif", &error)) << error;
    std::fputs("GIF89a", f.stream());
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
