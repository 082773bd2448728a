// The SDL2 host with a real window on an X server, driven from outside as a user would:
// xdotool moves the pointer, clicks and types; imagemagick takes screenshots; a small tool
// does what a window manager's close button does. The probe program logs what reached its
// window procedure. Pictures are compared with the headless host's capture of the same
// program, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using x_session::Child;
using x_session::Image;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVATH_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KORVATH_UNDER_SANITIZER)
// The sanitizer build (unoptimised, every access checked) costs several times as much (45% of a
// core seen presenting at 60 Hz); the limits are for the program as shipped. Spinning (all of a
// core) still fails.
constexpr double cpu_allowance = 8.0;
#else
constexpr double cpu_allowance = 1.0;
#endif

std::string reason_to_skip;

class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reason_to_skip = x_session::missing_requirements();
    if (reason_to_skip.empty() && !x_session::start_private_display())
      std::fprintf(stderr, "no private X server could be started; using DISPLAY as it is\n");
  }
  static void TearDownTestSuite() { x_session::stop_private_display(); }

  void SetUp() override {
    if (!reason_to_skip.empty()) GTEST_SKIP() << reason_to_skip;
    dir_ = x_session::temp_dir();
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    x_session::kill_child(probe_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The probe on the SDL host, once its first picture is up and its window can be found.
  void start_probe(const std::vector<std::string>& args = {},
                   const std::vector<std::string>& environment = {},
                   const std::string& working_dir = "") {
    static int count = 0;
    tag_ = "t" + std::to_string(getpid()) + "x" + std::to_string(++count);
    std::vector<std::string> argv{KORVATH_PROBE, tag_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"KORVATH_HOST=sdl"};
    env.insert(env.end(), environment.begin(), environment.end());
    probe_ = x_session::spawn(argv, env, dir_ + "/probe.log", working_dir);
    ASSERT_GT(probe_.pid, 0);
    ASSERT_NE(x_session::wait_for_line(probe_, "painted", 15000), "") << log();
    window_ = x_session::find_window("korvath probe .* " + tag_ + "$", 10000);
    ASSERT_NE(window_, "") << log();
  }

  // The same program on the headless host, with a script; the capture of that name.
  Image headless_capture(const std::string& script, const std::string& name) {
    std::string script_path = dir_ + "/script.txt";
    std::ofstream(script_path) << script;
    Child run = x_session::spawn({KORVATH_PROBE, "headless"},
                                 {"KORVATH_HOST=headless", "KORVATH_SCRIPT=" + script_path,
                                  "KORVATH_CAPTURE=" + dir_ + "/captures"},
                                 dir_ + "/headless.log");
    EXPECT_EQ(x_session::wait_exit(run, 20000), 0) << x_session::read_file(dir_ + "/headless.log");
    return x_session::read_image(dir_ + "/captures/" + name + ".png");
  }

  std::string log() const { return "probe log:\n" + x_session::read_file(probe_.log_path); }

  void xdotool(const std::string& args) {
    int status = 0;
    x_session::run("xdotool " + args + " 2>&1", &status);
    EXPECT_EQ(status, 0) << "xdotool " << args;
  }

  // Waits until the window shows `expected` scaled by `factor` at (x, y) with black around
  // it; on failure reports the first pixel that differs.
  void expect_window_shows(const Image& expected, int width, int height, int x, int y, int factor) {
    expect_shows(window_, expected, width, height, x, y, factor);
  }
  // The same for any X window, "root" for the whole screen.
  void expect_shows(const std::string& window, const Image& expected, int width, int height, int x,
                    int y, int factor) {
    std::string problem;
    for (int attempt = 0; attempt < 60; ++attempt) {
      problem = compare(x_session::screenshot(window), expected, width, height, x, y, factor);
      if (problem.empty()) return;
      x_session::sleep_ms(100);
    }
    ADD_FAILURE() << problem;
  }

  static std::string compare(const Image& shot, const Image& expected, int width, int height,
                             int x0, int y0, int factor) {
    if (shot.width != width || shot.height != height)
      return "screenshot is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        int px = x - x0, py = y - y0;
        bool inside =
            px >= 0 && py >= 0 && px < expected.width * factor && py < expected.height * factor;
        uint32_t want = inside ? expected.at(px / factor, py / factor) : 0;
        uint32_t got = shot.at(x, y);
        if (got != want) {
          char text[160];
          std::snprintf(text, sizeof text, "window pixel (%d, %d) is %06x, expected %06x", x, y,
                        static_cast<unsigned>(got), static_cast<unsigned>(want));
          return text;
        }
      }
    }
    return "";
  }

  size_t log_size() const { return x_session::log_lines(probe_).size(); }
  std::string next_line(const std::string& prefix, size_t after, int timeout_ms = 5000) {
    return x_session::wait_for_line(probe_, prefix, timeout_ms, after);
  }

  double cpu_share_over(int ms) {
    double before = x_session::cpu_seconds(probe_.pid);
    x_session::sleep_ms(ms);
    double after = x_session::cpu_seconds(probe_.pid);
    return (after - before) / (ms / 1000.0);
  }

  // The walk's title screen, its 3D view with the pointer at the centre and its map, as the
  // headless host captures them (exclusive: the full-screen program's 640 x 480 display).
  struct WalkPictures {
    Image title, view, map;
  };
  WalkPictures headless_walk(bool exclusive) {
    int cx = 320, cy = exclusive ? 240 : 200;
    std::string script = "100 capture title\n100 move " + std::to_string(cx) + " " +
                         std::to_string(cy) +
                         "\n100 press left\n100 release left\n130 capture view\n130 press left\n"
                         "160 capture map\n160 release left\n170 press right\n170 release right\n";
    std::ofstream(dir_ + "/walk.txt") << script;
    Child run = x_session::spawn(
        {exclusive ? KORVATH_MAZE_FULLSCREEN : KORVATH_MAZE_WINDOWED, KORVATH_WALL_IMAGE},
        {"KORVATH_HOST=headless", "KORVATH_SCRIPT=" + dir_ + "/walk.txt",
         "KORVATH_CAPTURE=" + dir_ + "/walk"},
        dir_ + "/headless-walk.log");
    EXPECT_EQ(x_session::wait_exit(run, 60000), 0)
        << x_session::read_file(dir_ + "/headless-walk.log");
    WalkPictures p;
    p.title = x_session::read_image(dir_ + "/walk/title.png");
    p.view = x_session::read_image(dir_ + "/walk/view.png");
    p.map = x_session::read_image(dir_ + "/walk/map.png");
    return p;
  }

  // A walk program on the SDL host; window_ is its visible window once it has one.
  void start_walk(bool exclusive, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> env{"KORVATH_HOST=sdl"};
    env.insert(env.end(), environment.begin(), environment.end());
    probe_ = x_session::spawn(
        {exclusive ? KORVATH_MAZE_FULLSCREEN : KORVATH_MAZE_WINDOWED, KORVATH_WALL_IMAGE}, env,
        dir_ + "/probe.log");
    ASSERT_GT(probe_.pid, 0);
  }
  // The program's visible window (a new one when the program makes it again).
  void find_program_window() {
    window_.clear();
    for (int attempt = 0; attempt < 300 && window_.empty(); ++attempt) {
      std::istringstream in(x_session::run("xdotool search --onlyvisible --pid " +
                                           std::to_string(probe_.pid) + " 2>/dev/null"));
      for (std::string id; in >> id;) window_ = id;
      if (window_.empty()) x_session::sleep_ms(50);
    }
    ASSERT_NE(window_, "") << log();
  }

  // Waits for the window to reach this place and size (the X server carries out requests
  // after they are sent).
  void expect_geometry(const x_session::Geometry& want) {
    x_session::Geometry got;
    for (int attempt = 0; attempt < 100; ++attempt) {
      got = x_session::window_geometry(window_);
      if (got == want) return;
      x_session::sleep_ms(50);
    }
    ADD_FAILURE() << "window at " << got.width << "x" << got.height << "+" << got.x << "+" << got.y
                  << ", expected " << want.width << "x" << want.height << "+" << want.x << "+"
                  << want.y;
  }

  // The path in the host's line about a screenshot, after log line `after`.
  std::string screenshot_path(size_t after) {
    std::string line = next_line("korvath: screenshot saved to ", after);
    return line.empty() ? "" : line.substr(std::string("korvath: screenshot saved to ").size());
  }

  std::string dir_;
  std::string tag_;
  std::string window_;
  Child probe_;
};

TEST_F(SdlHostTest, WindowShowsTheSamePixelsAsTheHeadlessCapture) {
  Image expected = headless_capture("1 capture probe\n", "probe");
  ASSERT_EQ(expected.width, 640);
  ASSERT_EQ(expected.height, 400);
  start_probe();
  // The caption reaches the window manager in UTF-8.
  EXPECT_EQ(x_session::run("xdotool getwindowname " + window_),
            "korvath probe fen\xC3\xAAtre " + tag_ + "\n");
  expect_window_shows(expected, 640, 400, 0, 0, 1);
}

TEST_F(SdlHostTest, PaletteAnimationAloneRepaintsTheWindow) {
  Image expected = headless_capture("1 key p\n2 capture animated\n", "animated");
  ASSERT_EQ(expected.width, 640);
  start_probe();
  xdotool("windowfocus --sync " + window_);
  size_t at = log_size();
  xdotool("key p");
  ASSERT_NE(next_line("animated", at), "") << log();
  expect_window_shows(expected, 640, 400, 0, 0, 1);
}

TEST_F(SdlHostTest, ResizedWindowScalesByWholeFactorsAndMapsThePointerBack) {
  Image expected = headless_capture("1 capture probe\n", "probe");
  ASSERT_EQ(expected.width, 640);
  start_probe();
  // A screenshot holds what is on the screen: the whole window must be.
  xdotool("windowmove --sync " + window_ + " 0 0");
  xdotool("windowsize " + window_ + " 1280 800");
  expect_window_shows(expected, 1280, 800, 0, 0, 2);
  size_t at = log_size();
  xdotool("mousemove --window " + window_ + " 201 101");
  EXPECT_NE(next_line("pointer 0200 100 50 0", at), "") << log();

  // Not yet room for twice the size: the picture at its own size, centred, black around it.
  xdotool("windowsize " + window_ + " 1000 700");
  expect_window_shows(expected, 1000, 700, 180, 150, 1);
  at = log_size();
  xdotool("mousemove --window " + window_ + " 190 170");
  EXPECT_NE(next_line("pointer 0200 10 20 0", at), "") << log();
  at = log_size();
  xdotool("mousemove --window " + window_ + " 170 140");
  EXPECT_NE(next_line("pointer 0200 -10 -10 0", at), "") << log();
}

TEST_F(SdlHostTest, PointerMovesAndButtonsArriveAsClientPixels) {
  start_probe();
  struct Step {
    std::string action;
    std::vector<std::string> lines;  // pointer MESSAGE X Y FLAGS, in order
  };
  const Step steps[] = {
      {"mousemove --window W 100 50", {"pointer 0200 100 50 0"}},
      {"click 1", {"pointer 0201 100 50 1", "pointer 0202 100 50 0"}},
      {"click 3", {"pointer 0204 100 50 2", "pointer 0205 100 50 0"}},
      {"mousemove --window W 639 399", {"pointer 0200 639 399 0"}},
      {"mousedown 1", {"pointer 0201 639 399 1"}},
      {"mousemove --window W 320 200", {"pointer 0200 320 200 1"}},
      {"mousedown 3", {"pointer 0204 320 200 3"}},
      {"mouseup 3", {"pointer 0205 320 200 1"}},
      // Held outside the window, left of and above it: negative client pixels.
      {"mousemove --window W -- -10 -5", {"pointer 0200 -10 -5 1"}},
      {"mouseup 1", {"pointer 0202 -10 -5 0"}},
  };
  for (const Step& step : steps) {
    size_t at = log_size();
    std::string action = step.action;
    if (size_t w = action.find(" W "); w != std::string::npos)
      action.replace(w, 3, " " + window_ + " ");
    xdotool(action);
    for (const std::string& line : step.lines) {
      std::string got = next_line(line, at);
      EXPECT_NE(got, "") << step.action << ": no " << line << "\n" << log();
      // The next expected line comes after this one.
      std::vector<std::string> lines = x_session::log_lines(probe_);
      for (size_t i = at; i < lines.size(); ++i)
        if (lines[i] == got) {
          at = i + 1;
          break;
        }
    }
  }
}

TEST_F(SdlHostTest, KeysArriveAsVirtualKeysWithScanCodesAndCharacters) {
  start_probe();
  xdotool("windowfocus --sync " + window_);
  struct Key {
    const char* name;  // xdotool's key name
    const char* down;  // the probe's line for the key going down
  };
  const Key keys[] = {
      {"q", "key 0100 51 repeat 0 scan 10 char 113 81"},
      {"5", "key 0100 35 repeat 0 scan 06 char 53 37"},
      {"F1", "key 0100 70 repeat 0 scan 3b char -1 -1"},
      {"Home", "key 0100 24 repeat 0 scan 47 char -1 -1"},
      {"Escape", "key 0100 1b repeat 0 scan 01 char 27 27"},
      {"BackSpace", "key 0100 08 repeat 0 scan 0e char 8 8"},
      {"comma", "key 0100 bc repeat 0 scan 33 char 44 60"},
      {"bracketleft", "key 0100 db repeat 0 scan 1a char 91 123"},
      {"KP_Multiply", "key 0100 6a repeat 0 scan 37 char 42 42"},
      {"Shift_L", "key 0100 10 repeat 0 scan 2a char -1 -1"},
      {"Control_L", "key 0100 11 repeat 0 scan 1d char -1 -1"},
      {"Alt_L", "key 0104 12 repeat 0 scan 38 char -1 -1"},
  };
  for (const Key& k : keys) {
    size_t at = log_size();
    xdotool(std::string("key ") + k.name);
    EXPECT_NE(next_line(k.down, at), "") << k.name << "\n" << log();
    std::string up = std::string(k.down).substr(9, 3);  // the key's code
    EXPECT_NE(next_line(std::string(k.down[7] == '4' ? "key 0105 " : "key 0101 ") + up, at), "")
        << k.name << " going up\n"
        << log();
  }
  // The keys that steer and the left button's keys are the host's: the pointer and the button
  // they move arrive, never the keys (the arrows, W, A, S, D, Enter and Space).
  const Key steering[] = {
      {"Left", "pointer 0200 "}, {"Up", "pointer 0200 "},     {"a", "pointer 0200 "},
      {"w", "pointer 0200 "},    {"Return", "pointer 0201 "}, {"space", "pointer 0201 "},
  };
  for (const Key& k : steering) {
    size_t at = log_size();
    // Held a while: the finger's offset grows with the time held.
    xdotool(std::string("keydown ") + k.name + " sleep 0.15 keyup " + k.name);
    EXPECT_NE(next_line(k.down, at), "") << k.name << "\n" << log();
    xdotool("key 5");
    EXPECT_NE(next_line("key 0100 35", at), "") << log();
    std::vector<std::string> lines = x_session::log_lines(probe_);
    for (size_t i = at; i < lines.size(); ++i)
      if (lines[i].rfind("key ", 0) == 0) {
        EXPECT_EQ(lines[i].substr(9, 2), "35") << k.name;
      }
  }
  // Held down, the key repeats: key-downs with bit 30 set.
  size_t at = log_size();
  xdotool("keydown b");
  x_session::sleep_ms(1200);
  xdotool("keyup b");
  EXPECT_NE(next_line("key 0100 42 repeat 0", at), "") << log();
  EXPECT_NE(next_line("key 0100 42 repeat 1", at), "") << log();
  EXPECT_NE(next_line("key 0101 42", at), "") << log();
}

TEST_F(SdlHostTest, CharactersComeFromTheXKeyboardLayout) {
  // The layout belongs to the X server: change it only on a server of this test's own.
  if (!x_session::private_display_running()) GTEST_SKIP() << "no private X server";
  int status = 0;
  x_session::run("setxkbmap de 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "setxkbmap cannot load a German layout here";
  start_probe();
  xdotool("windowfocus --sync " + window_);
  // The key right of T types z: virtual key Z, the scan code of its place (that of Y).
  size_t at = log_size();
  xdotool("key z");
  EXPECT_NE(next_line("key 0100 5a repeat 0 scan 15 char 122 90", at), "") << log();
  // Where a US layout has '[' the German one has u-umlaut (0xFC, shifted 0xDC).
  at = log_size();
  xdotool("key udiaeresis");
  EXPECT_NE(next_line("key 0100 db repeat 0 scan 1a char 252 220", at), "") << log();
  // Shift on a digit is the layout's business, which SDL does not tell: the US one answers.
  at = log_size();
  xdotool("key 3");
  EXPECT_NE(next_line("key 0100 33 repeat 0 scan 04 char 51 35", at), "") << log();
}

TEST_F(SdlHostTest, MessageBoxShowsItsTextsInUtf8AndWaitsForTheUser) {
  start_probe();
  xdotool("windowfocus --sync " + window_);
  size_t at = log_size();
  xdotool("key m");
  std::string box = x_session::find_window_titled("Nom fen\xC3\xAAtre", 10000);
  ASSERT_NE(box, "") << log();
  // The program waits inside MessageBoxA until the box is dismissed.
  x_session::sleep_ms(300);
  EXPECT_EQ(next_line("box", at, 10), "") << log();
  xdotool("windowfocus --sync " + box);
  xdotool("key Return");
  EXPECT_NE(next_line("box 1", at), "") << log();
  // The program's own box does not deactivate it.
  x_session::sleep_ms(800);
  EXPECT_EQ(next_line("activate 0", at, 10), "") << log();
}

TEST_F(SdlHostTest, CloseButtonBecomesWmCloseAndTheProgramEndsWithZero) {
  start_probe();
  int status = 0;
  x_session::run(std::string(KORVATH_X_WINDOW_TOOL) + " close " + window_, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(next_line("close", 0), "") << log();
  EXPECT_EQ(x_session::wait_exit(probe_, 10000), 0) << log();
}

// A close at any moment of the start-up ends the program: the first window of the program is
// closed (WM_DELETE_WINDOW) at once when it appears, or a little later, up to the title screen;
// 20 moments for the full-screen program, which makes its window full screen meanwhile, 10 for
// the windowed one.
TEST_F(SdlHostTest, CloseDuringStartUpEndsEitherProgramWithZero) {
  for (bool exclusive : {true, false}) {
    for (int delay_ms = 0; delay_ms < 500; delay_ms += exclusive ? 25 : 50) {
      SCOPED_TRACE(testing::Message()
                   << (exclusive ? "maze_fullscreen" : "maze_windowed") << ", closed " << delay_ms
                   << " ms after its window appeared");
      start_walk(exclusive);
      std::string first;
      for (int attempt = 0; attempt < 2000 && first.empty(); ++attempt) {
        std::istringstream in(
            x_session::run("xdotool search --pid " + std::to_string(probe_.pid) + " 2>/dev/null"));
        in >> first;
        if (first.empty()) x_session::sleep_ms(5);
      }
      ASSERT_NE(first, "") << log();
      x_session::sleep_ms(delay_ms);
      int status = 0;
      x_session::run(std::string(KORVATH_X_WINDOW_TOOL) + " close " + first + " 2>&1", &status);
      EXPECT_EQ(status, 0) << "the window was gone before the close reached it";
      ASSERT_EQ(x_session::wait_exit(probe_, 10000), 0) << log();
    }
  }
}

TEST_F(SdlHostTest, FocusLeavingAndComingBackBecomesActivation) {
  start_probe();
  EXPECT_NE(next_line("activate 1", 0), "") << log();
  size_t at = log_size();
  x_session::run(std::string(KORVATH_X_WINDOW_TOOL) + " unfocus");
  EXPECT_NE(next_line("activate 0", at, 5000), "") << log();
  at = log_size();
  xdotool("windowfocus --sync " + window_);
  EXPECT_NE(next_line("activate 1", at, 5000), "") << log();
}

TEST_F(SdlHostTest, WaitingInGetMessageUsesAlmostNoProcessor) {
  start_probe();
  x_session::sleep_ms(500);
  double share = cpu_share_over(3000);
  std::printf("idle in GetMessageA: %.1f%% of one core\n", share * 100);
  EXPECT_LT(share, 0.05 * cpu_allowance);
}

TEST_F(SdlHostTest, HostKeysNeverReachTheProgram) {
  Image expected = headless_capture("1 capture probe\n", "probe");
  ASSERT_EQ(expected.width, 640);
  std::string pictures = dir_ + "/pictures";
  std::filesystem::create_directories(pictures);
  start_probe({}, {"XDG_PICTURES_DIR=" + pictures});
  x_session::Geometry opened = x_session::window_geometry(window_);
  EXPECT_EQ(opened, (x_session::Geometry{320, 312, 640, 400}));  // centred
  xdotool("windowfocus --sync " + window_);
  size_t at = log_size();
  // Full screen and back, the picture at the largest whole factor on black in between.
  xdotool("key alt+Return");
  expect_shows("root", expected, 1280, 1024, 0, 112, 2);
  xdotool("key alt+Return");
  expect_geometry(opened);
  expect_window_shows(expected, 640, 400, 0, 0, 1);
  // Two screenshots within a second or two: the second keeps the first.
  xdotool("key alt+s");
  std::string first = screenshot_path(at);
  ASSERT_NE(first, "") << log();
  xdotool("key Print");
  std::string second;
  for (size_t from = at; second.empty() || second == first; ++from) {
    second = screenshot_path(from);
    if (second.empty()) break;
  }
  ASSERT_NE(second, "") << log();
  for (const std::string& path : {first, second})
    EXPECT_EQ(compare(x_session::read_image(path), expected, 640, 400, 0, 0, 1), "") << path;
  // A key of the program's own comes after them; of the host's keys only Alt got through.
  xdotool("key q");
  ASSERT_NE(next_line("key 0100 51", at), "") << log();
  std::vector<std::string> lines = x_session::log_lines(probe_);
  for (size_t i = at; i < lines.size(); ++i) {
    if (lines[i].rfind("key ", 0) != 0) continue;
    std::string code = lines[i].substr(9, 2);
    EXPECT_TRUE(code == "12" || code == "51") << lines[i];
  }
}

TEST_F(SdlHostTest, ScreenshotsGoWhereThePicturesFolderRuleSays) {
  Image expected = headless_capture("1 capture probe\n", "probe");
  ASSERT_EQ(expected.width, 640);
  for (const char* d : {"/xdg", "/home/Pictures", "/bare-home", "/cwd"})
    std::filesystem::create_directories(dir_ + d);
  std::ofstream(dir_ + "/a-file") << "not a folder\n";
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::string folder;  // "" when the screenshot cannot be written
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR",
       {"XDG_PICTURES_DIR=" + dir_ + "/xdg", "HOME=" + dir_ + "/home"},
       dir_ + "/xdg"},
      {"~/Pictures", {"XDG_PICTURES_DIR", "HOME=" + dir_ + "/home"}, dir_ + "/home/Pictures"},
      {"the current folder", {"XDG_PICTURES_DIR", "HOME=" + dir_ + "/bare-home"}, dir_ + "/cwd"},
      {"an unwritable folder", {"XDG_PICTURES_DIR=" + dir_ + "/a-file/sub"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_probe({}, c.environment, dir_ + "/cwd");
    xdotool("windowfocus --sync " + window_);
    size_t at = log_size();
    xdotool("key alt+s");
    if (c.folder.empty()) {
      EXPECT_NE(
          next_line("korvath: cannot save a screenshot to " + dir_ + "/a-file/sub/korvath-", at),
          "")
          << log();
      // The program goes on as before.
      at = log_size();
      xdotool("mousemove --window " + window_ + " 10 20");
      EXPECT_NE(next_line("pointer 0200 10 20 0", at), "") << log();
    } else {
      std::string path = screenshot_path(at);
      ASSERT_NE(path, "") << log();
      std::filesystem::path file = path;
      if (file.is_relative()) file = std::filesystem::path(dir_ + "/cwd") / file;
      EXPECT_EQ(std::filesystem::canonical(file.parent_path()), std::filesystem::path(c.folder));
      EXPECT_EQ(file.filename().string().size(), std::string("korvath-YYYYMMDD-HHMMSS.png").size())
          << file;
      EXPECT_EQ(compare(x_session::read_image(file.string()), expected, 640, 400, 0, 0, 1), "");
    }
    x_session::kill_child(probe_);
  }
}

TEST_F(SdlHostTest, OddSizedWindowKeepsThePointerOnThePicturesCentre) {
  WalkPictures pictures = headless_walk(false);
  ASSERT_EQ(pictures.view.width, 640);
  start_walk(false);
  find_program_window();
  expect_window_shows(pictures.title, 640, 400, 0, 0, 1);
  xdotool("windowmove --sync " + window_ + " 0 0");
  xdotool("windowsize " + window_ + " 1001 777");
  expect_window_shows(pictures.title, 1001, 777, 180, 188, 1);
  xdotool("mousemove --window " + window_ + " 500 388");
  xdotool("click 1");
  // The start view, and walking on it stays so: the pointer at the centre neither turns nor moves.
  expect_window_shows(pictures.view, 1001, 777, 180, 188, 1);
  x_session::sleep_ms(500);
  expect_window_shows(pictures.view, 1001, 777, 180, 188, 1);
  xdotool("click 3");
  EXPECT_EQ(x_session::wait_exit(probe_, 15000), 0) << log();
}

TEST_F(SdlHostTest, ExclusiveProgramCanBeWatchedInAWindow) {
  WalkPictures pictures = headless_walk(true);
  ASSERT_EQ(pictures.title.width, 640);
  ASSERT_EQ(pictures.title.height, 480);
  start_walk(true);
  expect_shows("root", pictures.title, 1280, 1024, 0, 32, 2);
  find_program_window();
  xdotool("windowfocus --sync " + window_);
  xdotool("key alt+Return");
  expect_geometry({320, 272, 640, 480});  // the opening size of the page, centred
  expect_window_shows(pictures.title, 640, 480, 0, 0, 1);
  xdotool("key alt+Return");
  expect_shows("root", pictures.title, 1280, 1024, 0, 32, 2);
  // The walk goes on as ever: a click at the centre starts it.
  xdotool("mousemove 641 513");
  xdotool("click 1");
  expect_shows("root", pictures.view, 1280, 1024, 0, 32, 2);
  xdotool("click 3");
  EXPECT_EQ(x_session::wait_exit(probe_, 15000), 0) << log();
  // The window was made again for exclusive mode; the timer's pacing is told of once.
  std::vector<std::string> lines = x_session::log_lines(probe_);
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.rfind("korvath: no vsync", 0) == 0; }),
      1)
      << log();
}

TEST_F(SdlHostTest, ScaleAskedForIsTakenAndABadOneExplained) {
  Image expected = headless_capture("1 capture probe\n", "probe");
  ASSERT_EQ(expected.width, 640);
  struct Case {
    const char* value;
    x_session::Geometry opened;
    bool explained;
  };
  const Case cases[] = {
      {"2", {0, 112, 1280, 800}, false},  // more than fits in three quarters: as asked
      {"9", {320, 312, 640, 400}, true},
      {"two", {320, 312, 640, 400}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    start_probe({}, {std::string("KORVATH_SCALE=") + c.value});
    expect_geometry(c.opened);
    expect_window_shows(expected, c.opened.width, c.opened.height, 0, 0, c.opened.width / 640);
    EXPECT_EQ(next_line(std::string("korvath: KORVATH_SCALE=") + c.value +
                            " is not a whole factor from 1 to 8",
                        0, c.explained ? 5000 : 10) != "",
              c.explained)
        << log();
    x_session::kill_child(probe_);
  }
}

struct DisplayCase {
  const char* name;
  int width, height;
  int factor;  // the window's opening factor there
};

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class SdlHostDisplayTest : public SdlHostTest, public ::testing::WithParamInterface<DisplayCase> {
 protected:
  void SetUp() override {
    SdlHostTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const DisplayCase& c = GetParam();
    if (!x_session::private_display_running()) GTEST_SKIP() << "no private X server";
    x_session::stop_private_display();
    if (!x_session::start_private_display(c.width, c.height) ||
        !x_session::private_display_running())
      GTEST_SKIP() << "no private X server of " << c.width << "x" << c.height;
  }
};

TEST_P(SdlHostDisplayTest, WalkOpensAtTheFactorThatSuitsTheDisplay) {
  const DisplayCase& c = GetParam();
  WalkPictures pictures = headless_walk(false);
  ASSERT_EQ(pictures.title.width, 640);
  ASSERT_EQ(pictures.title.height, 400);
  std::string folder = dir_ + "/pictures";
  std::filesystem::create_directories(folder);
  start_walk(false, {"XDG_PICTURES_DIR=" + folder});
  find_program_window();
  int f = c.factor, w = 640 * f, h = 400 * f;
  const x_session::Geometry opened{(c.width - w) / 2, (c.height - h) / 2, w, h};
  expect_geometry(opened);
  expect_window_shows(pictures.title, w, h, 0, 0, f);
  // The pointer in the middle of the picture's centre pixel starts the walk straight ahead.
  xdotool("mousemove --window " + window_ + " " + std::to_string(320 * f + f / 2) + " " +
          std::to_string(200 * f + f / 2));
  xdotool("click 1");
  expect_window_shows(pictures.view, w, h, 0, 0, f);

  // A screenshot is the picture at its own size.
  xdotool("windowfocus --sync " + window_);
  size_t at = log_size();
  xdotool("key alt+s");
  std::string path = screenshot_path(at);
  ASSERT_EQ(path.rfind(folder + "/korvath-", 0), 0u) << log();
  EXPECT_EQ(compare(x_session::read_image(path), pictures.view, 640, 400, 0, 0, 1), "");
  // PrintScreen alone would reach the program as a key and set the map's scale, were it not
  // the host's.
  at = log_size();
  xdotool("key Print");
  EXPECT_NE(screenshot_path(at), "") << log();

  // Full screen: the largest whole factor on the display, centred on black; then back.
  xdotool("key alt+Return");
  int full = std::min(c.width / 640, c.height / 400);
  expect_shows("root", pictures.view, c.width, c.height, (c.width - 640 * full) / 2,
               (c.height - 400 * full) / 2, full);
  xdotool("key alt+Return");
  expect_geometry(opened);
  expect_window_shows(pictures.view, w, h, 0, 0, f);

  // The map at the scale it had: no key reached the walk.
  xdotool("mousedown 1");
  expect_window_shows(pictures.map, w, h, 0, 0, f);
  xdotool("mouseup 1");
  xdotool("click 3");
  EXPECT_EQ(x_session::wait_exit(probe_, 15000), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SdlHostDisplayTest,
    ::testing::Values(DisplayCase{"d1280x1024", 1280, 1024, 1},   // 1280 x 800 exceeds 960 x 768
                      DisplayCase{"d2560x1600", 2560, 1600, 3}),  // 1920 x 1200 fits exactly
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// The window's own keys and settings are where a user looks for them.
TEST(SdlHostHelp, HelpListsTheWindowsKeysAndSettings) {
  int status = -1;
  std::string help = x_session::run(std::string(KORVATH_PROBE) + " --help", &status);
  EXPECT_EQ(status, 0);
  // Wrapped text: a phrase may run over a line's end.
  std::string words;
  for (char c : help) {
    bool blank = c == ' ' || c == '\n';
    if (!blank || (!words.empty() && words.back() != ' ')) words += blank ? ' ' : c;
  }
  help = words;
  for (const char* needle :
       {"Alt+Enter", "Alt+S", "PrintScreen", "korvath-YYYYMMDD-HHMMSS.png", "$XDG_PICTURES_DIR",
        "~/Pictures", "KORVATH_SCALE=N", "1 to 8", "default 60"})
    EXPECT_NE(help.find(needle), std::string::npos) << needle << "\n" << help;
}

// A display asked for (KORVATH_HOST=sdl) or named that cannot be opened is an error with SDL's
// word on it; only where none is there and none was asked for does a script play headless,
// and without a script there is nothing to walk.
TEST(SdlHostWithoutDisplay, RunsHeadlessOnlyWithAScriptAndNoDisplayAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool script;
    int status;
    const char* said;
  } cases[] = {
      {"sdl asked",
       {"KORVATH_HOST=sdl", "DISPLAY"},
       true,
       1,
       "KORVATH_HOST=sdl asks for a window, but no display is named (DISPLAY, WAYLAND_DISPLAY): "
       "x11 not available"},
      // A display number no server has.
      {"display named",
       {"DISPLAY=:4093"},
       true,
       1,
       "cannot open the display DISPLAY=:4093: x11 not available"},
      {"no display, a script", {"DISPLAY"}, true, 0, "playing the script headless"},
      {"no display, no script", {"DISPLAY"}, false, 1, "nothing to walk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = x_session::temp_dir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/script.txt") << "1 capture shown\n";
    std::vector<std::string> env = {"KORVATH_HOST", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                    "KORVATH_SCRIPT", "KORVATH_CAPTURE=" + dir};
    env.insert(env.end(), c.env.begin(), c.env.end());
    if (c.script) env.push_back("KORVATH_SCRIPT=" + dir + "/script.txt");
    Child run = x_session::spawn({KORVATH_PROBE, "nodisplay"}, env, dir + "/log.txt");
    std::string log = [&] {
      int status = x_session::wait_exit(run, 20000);
      EXPECT_EQ(status, c.status);
      return x_session::read_file(dir + "/log.txt");
    }();
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_EQ(std::filesystem::exists(dir + "/shown.png"), c.status == 0) << log;
    std::filesystem::remove_all(dir);
  }
}

struct PacingCase {
  const char* name;
  const char* refresh;  // KORVATH_REFRESH, "" for the host's own rate
  double low_hz, high_hz;
  bool cpu_limited;
};

void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.name; }

class SdlHostPacingTest : public SdlHostTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(SdlHostPacingTest, ContinuousPresentsRunAtTheRefreshRateWithoutSpinning) {
  const PacingCase& c = GetParam();
  std::vector<std::string> env;
  if (*c.refresh) env.push_back(std::string("KORVATH_REFRESH=") + c.refresh);
  start_probe({"present"}, env);
  x_session::sleep_ms(500);
  double share = cpu_share_over(3000);
  x_session::run(std::string(KORVATH_X_WINDOW_TOOL) + " close " + window_);
  ASSERT_EQ(x_session::wait_exit(probe_, 10000), 0) << log();
  long frames = 0;
  double seconds = 0;
  std::string line = next_line("presented", 0, 100);
  ASSERT_EQ(std::sscanf(line.c_str(), "presented %ld in %lf", &frames, &seconds), 2) << log();
  double hz = frames / seconds;
  std::printf("refresh '%s': %.1f presents a second, %.1f%% of one core\n", c.refresh, hz,
              share * 100);
  EXPECT_GE(hz, c.low_hz);
  EXPECT_LE(hz, c.high_hz);
  if (c.cpu_limited) {
    EXPECT_LT(share, 0.10 * cpu_allowance);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SdlHostPacingTest,
    ::testing::Values(PacingCase{"own", "", 45, 75, true},  // the display's (Xvfb: 60 Hz)
                      PacingCase{"hz30", "30", 25, 33, true},
                      // Unpaced: far faster than any refresh, which shows the timer paced above.
                      PacingCase{"unpaced", "0", 90, 1e9, false}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

}  // namespace
