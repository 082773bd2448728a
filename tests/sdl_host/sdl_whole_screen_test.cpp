// The SDL host on a 1366 x 768 display (the most common laptop screen), driven from outside:
// full screen fills the display in the two steps of "fill" (compared pixel for pixel with the
// way's plain reference) and "sharp" (Alt+F, or KORVATH_FULL_SCREEN=sharp) keeps whole
// factors; the pointer maps back through what is shown. Keys (xdotool) and a gamepad (an SDL
// virtual controller in pad_walk) steer: the walk records the pointer and buttons they made,
// and its headless playback shows the same pictures as the window did; no key reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sdl_host/fill_reference.h"
#include "x_session.h"

namespace {

using x_session::Child;
using x_session::Image;

constexpr int screen_w = 1366, screen_h = 768;

std::string reason_to_skip;

class WholeScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reason_to_skip = x_session::missing_requirements();
    if (!reason_to_skip.empty()) return;
    if (!x_session::start_private_display(screen_w, screen_h) ||
        !x_session::private_display_running())
      reason_to_skip = "no private X server of 1366x768";
  }
  static void TearDownTestSuite() { x_session::stop_private_display(); }

  void SetUp() override {
    if (!reason_to_skip.empty()) GTEST_SKIP() << reason_to_skip;
    dir_ = x_session::temp_dir();
    ASSERT_FALSE(dir_.empty());
    pictures_ = dir_ + "/pictures";
    std::filesystem::create_directories(pictures_);
  }

  void TearDown() override {
    x_session::kill_child(child_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A program on the headless host with a script, its captures in DIR/NAME.
  std::string headless(const std::string& program, const std::string& script,
                       const std::string& name) {
    std::string folder = dir_ + "/" + name;
    std::string script_path = folder + ".script";
    if (!std::filesystem::exists(script_path)) std::ofstream(script_path) << script;
    Child run = x_session::spawn(
        {program, KORVATH_WALL_IMAGE},
        {"KORVATH_HOST=headless", "KORVATH_SCRIPT=" + script_path, "KORVATH_CAPTURE=" + folder},
        folder + ".log");
    EXPECT_EQ(x_session::wait_exit(run, 60000), 0) << x_session::read_file(folder + ".log");
    return folder;
  }

  void start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::vector<std::string> e{"KORVATH_HOST=sdl", "XDG_PICTURES_DIR=" + pictures_};
    e.insert(e.end(), env.begin(), env.end());
    child_ = x_session::spawn(argv, e, dir_ + "/program.log");
    ASSERT_GT(child_.pid, 0);
    window_.clear();
    for (int attempt = 0; attempt < 300 && window_.empty(); ++attempt) {
      std::istringstream in(x_session::run("xdotool search --onlyvisible --pid " +
                                           std::to_string(child_.pid) + " 2>/dev/null"));
      for (std::string id; in >> id;) window_ = id;
      if (window_.empty()) x_session::sleep_ms(50);
    }
    ASSERT_NE(window_, "") << log();
    xdotool("windowfocus --sync " + window_);
  }

  std::string log() const { return "program log:\n" + x_session::read_file(child_.log_path); }

  void xdotool(const std::string& args) {
    int status = 0;
    x_session::run("xdotool " + args + " 2>&1", &status);
    EXPECT_EQ(status, 0) << "xdotool " << args;
  }

  // What the screen (or the window) shows: the picture in `view`, scaled as "fill" does
  // (a whole factor when the view is one), black around.
  static std::vector<uint32_t> shown(const Image& picture, int out_w, int out_h, int vx, int vy,
                                     int vw, int vh) {
    std::vector<uint32_t> colours(static_cast<size_t>(picture.width) *
                                  static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        colours[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                static_cast<size_t>(x)] = picture.at(x, y);
    int factor = std::max((vw + picture.width - 1) / picture.width,
                          (vh + picture.height - 1) / picture.height);
    std::vector<uint32_t> view =
        fill_reference::two_steps(colours, picture.width, picture.height, factor, vw, vh);
    std::vector<uint32_t> out(static_cast<size_t>(out_w) * static_cast<size_t>(out_h), 0);
    for (int y = 0; y < vh; ++y)
      for (int x = 0; x < vw; ++x)
        out[static_cast<size_t>(vy + y) * static_cast<size_t>(out_w) +
            static_cast<size_t>(vx + x)] =
            view[static_cast<size_t>(y) * static_cast<size_t>(vw) + static_cast<size_t>(x)];
    return out;
  }

  static std::string differs(const Image& shot, const std::vector<uint32_t>& want, int w, int h) {
    if (shot.width != w || shot.height != h)
      return "screenshot is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (shot.at(x, y) !=
            want[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]) {
          char text[120];
          std::snprintf(
              text, sizeof text, "pixel (%d, %d) is %06x, expected %06x", x, y,
              static_cast<unsigned>(shot.at(x, y)),
              static_cast<unsigned>(
                  want[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]));
          return text;
        }
    return "";
  }

  // Waits until the X window ("root": the screen) shows `want`.
  void expect_shows(const std::string& window, const std::vector<uint32_t>& want, int w, int h) {
    std::string problem;
    for (int attempt = 0; attempt < 60; ++attempt) {
      problem = differs(x_session::screenshot(window), want, w, h);
      if (problem.empty()) return;
      x_session::sleep_ms(100);
    }
    ADD_FAILURE() << problem;
  }

  // Alt+S: the picture shown now, written where the pictures folder says and recorded under
  // its name. Returns that name (without .png).
  std::string screenshot() {
    size_t before = x_session::log_lines(child_).size();
    xdotool("key alt+s");
    std::string line =
        x_session::wait_for_line(child_, "korvath: screenshot saved to ", 15000, before);
    EXPECT_NE(line, "") << log();
    std::string path = line.substr(line.rfind('/') + 1);
    return path.substr(0, path.size() - 4);
  }

  // The recording played back headless: its captures (the screenshots' names) in DIR/played.
  std::string play_back(const std::string& recording) {
    std::string script = x_session::read_file(recording);
    EXPECT_EQ(script.find("\n0 key"), std::string::npos);
    std::filesystem::copy_file(recording, dir_ + "/played.script");
    return headless(KORVATH_MAZE_WINDOWED, "", "played");
  }

  std::string dir_, pictures_, window_;
  Child child_;
};

// Lines of a recording that carry a key: none when only the pointer and buttons reached it
// (but Alt, of the screenshots' Alt+S: Alt alone reaches the program, as on the platform).
std::vector<std::string> key_lines(const std::string& recording) {
  std::vector<std::string> keys;
  std::istringstream in(x_session::read_file(recording));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string frame, action;
    words >> frame >> action;
    if (action.rfind("key", 0) == 0 && line.find(" ALT system") == std::string::npos)
      keys.push_back(line);
  }
  return keys;
}

TEST_F(WholeScreenTest, FullScreenFillsTheDisplayAndSharpKeepsWholeFactors) {
  std::string walk = headless(KORVATH_MAZE_WINDOWED,
                              "100 capture title\n100 move 320 200\n100 press left\n"
                              "100 release left\n130 capture view\n",
                              "walk");
  Image title = x_session::read_image(walk + "/title.png"),
        view = x_session::read_image(walk + "/view.png");
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 400);
  start({KORVATH_MAZE_WINDOWED, KORVATH_WALL_IMAGE});
  if (HasFatalFailure()) return;
  // "fill": 1.92 times, 1228 x 768, in the middle of the screen.
  xdotool("key alt+Return");
  expect_shows("root", shown(title, screen_w, screen_h, 69, 0, 1228, 768), screen_w, screen_h);
  // The pointer maps back through it: the middle of picture pixel (320, 200) starts the walk
  // straight ahead, as the headless host's pointer there does.
  xdotool("mousemove 683 384");
  xdotool("click 1");
  expect_shows("root", shown(view, screen_w, screen_h, 69, 0, 1228, 768), screen_w, screen_h);
  // "sharp": the largest whole factor, 1 here, centred on black; and back to "fill".
  xdotool("key alt+f");
  expect_shows("root", shown(view, screen_w, screen_h, 363, 184, 640, 400), screen_w, screen_h);
  EXPECT_NE(x_session::wait_for_line(child_, "korvath: full screen is now \"sharp\"", 15000), "")
      << log();
  xdotool("key alt+f");
  expect_shows("root", shown(view, screen_w, screen_h, 69, 0, 1228, 768), screen_w, screen_h);
  // The window keeps whole pixels.
  xdotool("key alt+Return");
  expect_shows(window_, shown(view, 640, 400, 0, 0, 640, 400), 640, 400);
  xdotool("click 3");
  EXPECT_EQ(x_session::wait_exit(child_, 15000), 0) << log();

  // The full-screen program: its 640 x 480 page 1.6 times, 1024 x 768; sharp when asked.
  std::string page = headless(KORVATH_MAZE_FULLSCREEN, "100 capture title\n", "page");
  Image page_title = x_session::read_image(page + "/title.png");
  ASSERT_EQ(page_title.height, 480);
  start({KORVATH_MAZE_FULLSCREEN, KORVATH_WALL_IMAGE});
  if (HasFatalFailure()) return;
  expect_shows("root", shown(page_title, screen_w, screen_h, 171, 0, 1024, 768), screen_w,
               screen_h);
  x_session::kill_child(child_);
  start({KORVATH_MAZE_FULLSCREEN, KORVATH_WALL_IMAGE}, {"KORVATH_FULL_SCREEN=sharp"});
  if (HasFatalFailure()) return;
  expect_shows("root", shown(page_title, screen_w, screen_h, 363, 144, 640, 480), screen_w,
               screen_h);
}

TEST_F(WholeScreenTest, PointerMapsBackThroughTheFilledPicture) {
  start({KORVATH_PROBE, "t" + std::to_string(getpid())});
  if (HasFatalFailure()) return;
  ASSERT_NE(x_session::wait_for_line(child_, "painted", 15000), "") << log();
  xdotool("key alt+Return");
  // The picture at 69, 0, 1228 x 768: screen point to picture pixel, rounded down.
  struct Case {
    int sx, sy, x, y;
  };
  const Case cases[] = {
      {69, 0, 0, 0}, {1296, 767, 639, 399}, {700, 400, 328, 208},
      {71, 2, 1, 1}, {683, 384, 320, 200},
  };
  for (const Case& c : cases) {
    size_t at = x_session::log_lines(child_).size();
    xdotool("mousemove " + std::to_string(c.sx) + " " + std::to_string(c.sy));
    std::string want = "pointer 0200 " + std::to_string(c.x) + " " + std::to_string(c.y) + " ";
    EXPECT_NE(x_session::wait_for_line(child_, want, 15000, at), "") << c.sx << "," << c.sy << "\n"
                                                                     << log();
  }
}

TEST_F(WholeScreenTest, KeysSteerAsThePointerTheyMovedPlayedBackHeadless) {
  std::string recording = dir_ + "/keys.txt";
  start({KORVATH_MAZE_WINDOWED, KORVATH_WALL_IMAGE}, {"KORVATH_RECORD=" + recording});
  if (HasFatalFailure()) return;
  xdotool("key Return");  // leaves the title: the left button
  x_session::sleep_ms(300);
  xdotool("keydown Left");
  x_session::sleep_ms(700);
  xdotool("keyup Left keydown w");
  x_session::sleep_ms(400);
  xdotool("keydown d");  // forwards and turning at once
  x_session::sleep_ms(300);
  xdotool("keyup d keyup w");
  x_session::sleep_ms(300);  // let go: the pointer at the centre, the view still
  Image steered = x_session::screenshot(window_);
  std::string steered_name = screenshot();
  xdotool("keydown space");  // the map, while Space is held
  x_session::sleep_ms(300);
  Image map = x_session::screenshot(window_);
  std::string map_name = screenshot();
  xdotool("keyup space");
  xdotool("mousemove --window " + window_ + " 320 200 click 3");
  EXPECT_EQ(x_session::wait_exit(child_, 15000), 0) << log();

  EXPECT_EQ(key_lines(recording), std::vector<std::string>{}) << "keys reached the walk";
  std::string played = play_back(recording);
  for (const auto& [shot, name] : {std::pair{steered, steered_name}, std::pair{map, map_name}}) {
    Image capture = x_session::read_image(played + "/" + name + ".png");
    ASSERT_EQ(capture.width, 640) << name;
    EXPECT_EQ(differs(shot, shown(capture, 640, 400, 0, 0, 640, 400), 640, 400), "") << name;
    EXPECT_EQ(differs(x_session::read_image(pictures_ + "/" + name + ".png"),
                      shown(capture, 640, 400, 0, 0, 640, 400), 640, 400),
              "")
        << name;
  }
  // The keys steered: the walk is not where it began.
  std::string start_view =
      headless(KORVATH_MAZE_WINDOWED,
               "10 move 320 200\n10 press left\n10 release left\n30 capture view\n", "start");
  EXPECT_NE(
      differs(steered,
              shown(x_session::read_image(start_view + "/view.png"), 640, 400, 0, 0, 640, 400), 640,
              400),
      "");
}

TEST_F(WholeScreenTest, AGamepadPluggedInSteersAndItsButtonsAreTheMouses) {
  std::string recording = dir_ + "/pad.txt", commands = dir_ + "/commands.txt";
  std::ofstream(commands).close();
  start({KORVATH_PAD_WALK, commands, KORVATH_WALL_IMAGE}, {"KORVATH_RECORD=" + recording});
  if (HasFatalFailure()) return;
  int sent = 0;
  auto command = [&](const std::string& c, bool answered = true) {
    std::ofstream(commands, std::ios::app) << c << "\n";
    ++sent;
    if (!answered) return;
    ASSERT_NE(x_session::wait_for_line(child_, "pad: done " + std::to_string(sent), 15000), "")
        << c << "\n"
        << log();
  };
  command("attach");  // plugged in while the walk shows its title
  ASSERT_NE(x_session::wait_for_line(child_, "pad: attached", 15000), "") << log();
  x_session::sleep_ms(300);
  command("button start down");  // leaves the title
  command("button start up");
  x_session::sleep_ms(300);
  command("stick 20000 -14000");  // right and forwards
  x_session::sleep_ms(700);
  command("stick -32768 0");
  x_session::sleep_ms(300);
  command("stick 3000 -2000");  // back to rest, within the dead zone
  x_session::sleep_ms(300);
  Image steered = x_session::screenshot(window_);
  std::string steered_name = screenshot();
  command("button a down");  // the map while A is held
  x_session::sleep_ms(300);
  Image map = x_session::screenshot(window_);
  std::string map_name = screenshot();
  // Unplugged with A held: the button comes up, the view is back.
  command("detach");
  x_session::sleep_ms(300);
  Image after = x_session::screenshot(window_);
  EXPECT_EQ(differs(after, shown(steered, 640, 400, 0, 0, 640, 400), 640, 400), "")
      << "the view again once the pad is gone";
  command("attach");  // and plugged in again: B ends the walk
  x_session::sleep_ms(300);
  command("button b down");
  // The walk may end on the press, before the pad thread answers the release.
  command("button b up", false);
  EXPECT_EQ(x_session::wait_exit(child_, 15000), 0) << log();

  EXPECT_EQ(key_lines(recording), std::vector<std::string>{});
  std::string played = play_back(recording);
  for (const auto& [shot, name] : {std::pair{steered, steered_name}, std::pair{map, map_name}}) {
    Image capture = x_session::read_image(played + "/" + name + ".png");
    ASSERT_EQ(capture.width, 640) << name;
    EXPECT_EQ(differs(shot, shown(capture, 640, 400, 0, 0, 640, 400), 640, 400), "") << name;
  }
  EXPECT_NE(differs(steered, shown(map, 640, 400, 0, 0, 640, 400), 640, 400), "");
  std::string start_view =
      headless(KORVATH_MAZE_WINDOWED,
               "10 move 320 200\n10 press left\n10 release left\n30 capture view\n", "start");
  EXPECT_NE(
      differs(steered,
              shown(x_session::read_image(start_view + "/view.png"), 640, 400, 0, 0, 640, 400), 640,
              400),
      "")
      << "the stick steered";
}

}  // namespace
