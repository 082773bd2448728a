// The SDL2 host with a real window on an X server, driven from outside as a user would:
// xdotool moves the pointer, clicks and types; imagemagick takes screenshots; a small tool
// does what a window manager's close button does. The probe program logs what reached its
// window procedure. Pictures are compared with the headless host's capture of the same
// program, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
                   const std::vector<std::string>& environment = {}) {
    static int count = 0;
    tag_ = "t" + std::to_string(getpid()) + "x" + std::to_string(++count);
    std::vector<std::string> argv{KORVATH_PROBE, tag_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"KORVATH_HOST=sdl"};
    env.insert(env.end(), environment.begin(), environment.end());
    probe_ = x_session::spawn(argv, env, dir_ + "/probe.log");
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
    std::string problem;
    for (int attempt = 0; attempt < 60; ++attempt) {
      problem = compare(x_session::screenshot(window_), expected, width, height, x, y, factor);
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
                        unsigned(got), unsigned(want));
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
      {"a", "key 0100 41 repeat 0 scan 1e char 97 65"},
      {"5", "key 0100 35 repeat 0 scan 06 char 53 37"},
      {"F1", "key 0100 70 repeat 0 scan 3b char -1 -1"},
      {"Left", "key 0100 25 repeat 0 scan 4b char -1 -1"},
      {"Return", "key 0100 0d repeat 0 scan 1c char 13 13"},
      {"Escape", "key 0100 1b repeat 0 scan 01 char 27 27"},
      {"BackSpace", "key 0100 08 repeat 0 scan 0e char 8 8"},
      {"space", "key 0100 20 repeat 0 scan 39 char 32 32"},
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

// Without a display the SDL host cannot open one: the program runs on the headless host and
// still ends.
TEST(SdlHostWithoutDisplay, ProgramRunsHeadlessAndEnds) {
  std::string dir = x_session::temp_dir();
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/script.txt") << "1 capture shown\n";
  Child run = x_session::spawn({KORVATH_PROBE, "nodisplay"},
                               {"KORVATH_HOST=sdl", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                "KORVATH_SCRIPT=" + dir + "/script.txt", "KORVATH_CAPTURE=" + dir},
                               dir + "/log.txt");
  EXPECT_EQ(x_session::wait_exit(run, 20000), 0) << x_session::read_file(dir + "/log.txt");
  EXPECT_NE(x_session::read_file(dir + "/log.txt").find("running headless"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir + "/shown.png"));
  std::filesystem::remove_all(dir);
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
