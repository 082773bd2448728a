// The headless host: script lines, when actions take effect, the frame clock jumping while the
// program waits, the close at the end, captures and the message-box log.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/user/user.h"
#include "platform/standin/host/headless/headless_host.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/outputs.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

using Kind = stand_in::ScriptAction::Kind;

std::vector<UINT> seen;

// Painting has to go through BeginPaint and EndPaint, which validate the window. Left invalid, it
// would get WM_PAINT again and again and peek_all would never run dry. Everything else goes to
// DefWindowProcA, which answers WM_CLOSE by destroying the window; the tests that expect IsWindow
// to turn false depend on that.
LRESULT proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  seen.push_back(m);
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

HWND open_window(const std::string& script, const std::string& capture_dir = "") {
  stand_in_testing::reset({}, script, capture_dir);
  seen.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "OutputWClass";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "OutputWClass", "Korvath", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400,
                         nullptr, nullptr, nullptr, nullptr);
}

// One picture reaches the display.
void show_frame(HWND w) {
  // UpdateWindow calls the procedure directly with WM_PAINT, without the queue, and does so only
  // if something is invalid. Without this call no paint would happen and the frame count would
  // stay put.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

// Takes and dispatches what is there now, and returns it in order. It peeks instead of waiting, so
// the clock does not jump to a later script frame as it does in GetMessageA.
std::vector<MSG> peek_all() {
  std::vector<MSG> got;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    got.push_back(msg);
    // The quit is recorded but not dispatched, as it belongs to no window.
    if (msg.message == WM_QUIT) break;
    DispatchMessageA(&msg);
  }
  return got;
}

std::vector<UINT> kinds(const std::vector<MSG>& msgs) {
  std::vector<UINT> k;
  for (const MSG& m : msgs) k.push_back(m.message);
  return k;
}

TEST(Script, ParsesEveryActionAndOrdersByFrameKeepingFileOrder) {
  stand_in::Script script = stand_in::parse_script(
      "# a comment\n"
      "5 move 10 -3   # trailing comment\n"
      "2 press left\n"
      "5 key A\n"
      "2 release right\n"
      "\n"
      "0 key LEFT\n"
      "1 key #\n"
      "9 capture title-1.x\n"
      "9 close\n"
      "7 deactivate\n"
      "8 activate\n");
  EXPECT_TRUE(script.problems.empty());
  const auto& actions = script.actions;
  ASSERT_EQ(actions.size(), 10u);
  std::vector<long> frames;
  for (auto& a : actions) frames.push_back(a.frame);
  // Sorting is by frame only, and lines of equal frame stay as written: "2 press" before "2
  // release", and "5 move" before "5 key" although frame 2 stands between them in the text.
  EXPECT_EQ(frames, (std::vector<long>{0, 1, 2, 2, 5, 5, 7, 8, 9, 9}));
  EXPECT_EQ(actions[0].virtual_key, static_cast<UINT>(VK_LEFT));
  // A # standing where the key name belongs is the key itself, typed as Shift+3, while the one
  // after "5 move 10 -3" starts a comment.
  EXPECT_EQ(actions[1].virtual_key, static_cast<UINT>('3'));
  EXPECT_TRUE(actions[1].shift);
  EXPECT_EQ(actions[2].kind, Kind::press);
  EXPECT_TRUE(actions[2].left);
  EXPECT_EQ(actions[3].kind, Kind::release);
  EXPECT_FALSE(actions[3].left);
  EXPECT_EQ(actions[4].kind, Kind::move);
  EXPECT_EQ(actions[4].x, 10);
  EXPECT_EQ(actions[4].y, -3);
  EXPECT_EQ(actions[5].kind, Kind::key);
  EXPECT_EQ(actions[5].virtual_key, static_cast<UINT>('A'));
  // An upper-case letter asks for Shift; the virtual key is the same for both cases.
  EXPECT_TRUE(actions[5].shift);
  EXPECT_EQ(actions[6].kind, Kind::deactivate);
  EXPECT_EQ(actions[7].kind, Kind::activate);
  EXPECT_EQ(script.name_of(actions[8]), "title-1.x");
  EXPECT_EQ(actions[9].kind, Kind::close);
}

TEST(Script, BadLinesAreReportedWithTheirNumberAndSkipped) {
  stand_in::Script script = stand_in::parse_script(
      "x move 1 2\n"       // 1: frame
      "1 jump\n"           // 2: action
      "1 move 1\n"         // 3: missing y
      "1 press middle\n"   // 4: button
      "1 key NOSUCHKEY\n"  // 5: key name
      "1 capture ../x\n"   // 6: a name that would leave the folder
      "1 close now\n"      // 7: extra word
      "-1 close\n"         // 8: negative frame
      "3 close\n");
  ASSERT_EQ(script.actions.size(), 1u);
  // The valid ninth line survives the eight bad ones before it, so one mistake does not discard
  // the rest of the script.
  EXPECT_EQ(script.actions[0].frame, 3);
  ASSERT_EQ(script.problems.size(), 8u);
  EXPECT_EQ(script.bad_lines, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(script.problems[static_cast<size_t>(i)].line, i + 1);
}

TEST(Headless, ActionsTakeEffectOnceTheirFrameHasBeenShown) {
  HWND w = open_window(
      "0 move 100 50\n"
      "2 press left\n"
      "2 move 101 51\n"
      "3 release left\n");
  ASSERT_NE(w, nullptr);
  auto got = peek_all();  // frame 0: the move (then the first paint, which is frame 1)
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(got[0].lParam, MAKELPARAM(100, 50));
  EXPECT_EQ(stand_in_testing::frames_shown(), 1);
  // Frame 1 is on display but the next actions belong to frame 2, and peeking alone does not
  // advance the count.
  EXPECT_EQ(kinds(peek_all()), std::vector<UINT>{});
  show_frame(w);  // frame 2
  got = peek_all();
  ASSERT_EQ(kinds(got), (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE}));
  EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
  // The press carries the position of the earlier move, since the move to (101, 51) comes after it
  // in the script.
  EXPECT_EQ(got[0].lParam, MAKELPARAM(100, 50));
  EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(MK_LBUTTON));  // held while moving
  show_frame(w);                                              // frame 3
  got = peek_all();
  ASSERT_EQ(kinds(got), (std::vector<UINT>{WM_LBUTTONUP}));
  // The button state is that after the release, so MK_LBUTTON is already gone.
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_GT(got[0].time, 0u);  // time stamps follow the frame clock
}

TEST(Headless, KeysWithShiftAndFocusActions) {
  HWND w = open_window("1 key a\n1 key A\n1 deactivate\n1 activate\n");
  peek_all();  // the first paint shows frame 1, so its actions are queued now
  (void)w;
  // The log is used because the activation on showing happens inside open_window, before peek_all
  // could collect anything.
  auto log = stand_in_testing::message_log();
  std::vector<std::pair<UINT, WPARAM>> keys;
  int activations = 0;
  for (auto& m : log) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) keys.push_back({m.message, m.wparam});
    if (m.message == WM_ACTIVATEAPP) ++activations;
  }
  using P = std::pair<UINT, WPARAM>;
  // "a" gives a bare down and up; "A" gives the same pair wrapped in Shift down and Shift up, six
  // messages in all.
  EXPECT_EQ(keys, (std::vector<P>{{WM_KEYDOWN, 'A'},
                                  {WM_KEYUP, 'A'},
                                  {WM_KEYDOWN, VK_SHIFT},
                                  {WM_KEYDOWN, 'A'},
                                  {WM_KEYUP, 'A'},
                                  {WM_KEYUP, VK_SHIFT}}));
  EXPECT_EQ(activations, 3);  // on showing, then lost and regained
}

TEST(Headless, WaitingJumpsTheClockThenClosesThenQuits) {
  HWND w = open_window("50 key x\n");
  // Clears the first paint, so that the wait below finds an empty queue and has to move the clock.
  peek_all();
  int frames = stand_in_testing::frames_shown();
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);  // the clock jumps to frame 50
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  // A frame counts as 16 ms of message time, so frame 50 is stamped 800.
  EXPECT_EQ(msg.time, 50u * 16u);
  EXPECT_EQ(stand_in_testing::frames_shown(), frames);  // nothing was shown meanwhile
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);  // script used up: the user closes
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
  DispatchMessageA(&msg);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);  // no window left: the quit
}

TEST(Headless, AProcedureIgnoringTheCloseStillEndsInAQuit) {
  stand_in_testing::reset();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  wc.lpszClassName = "Stubborn";
  RegisterClassA(&wc);
  CreateWindowExA(0, "Stubborn", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                  nullptr);
  MSG msg;
  int got = 0;
  // At most ten messages are dispatched. Should the quit never come, the loop still ends, with
  // another message in msg, and the check below fails instead of hanging.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0 && got < 10) {
    DispatchMessageA(&msg);
    ++got;
  }
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST(Headless, AFilteredWaitThatNothingMatchesStillEnds) {
  HWND w = open_window("1 move 5 5\n");
  MSG msg;
  // Only key messages wanted: the paint, the move and the close never match; the quit does.
  EXPECT_EQ(GetMessageA(&msg, w, WM_KEYDOWN, WM_KEYUP), 0);
  // GetMessageA returns 0 for WM_QUIT alone, which passes both the window filter and the message
  // range.
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

// mkdtemp fills in the X's within templ, so the name is copied into the returned string before the
// array goes. Failure gives an empty string, which callers must check; they also remove the
// folder.
std::string temp_dir() {
  char templ[] = "/tmp/korvath-headless-XXXXXX";
  const char* d = mkdtemp(templ);
  return d ? d : "";
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed size or
// text comparison.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Headless, CaptureWritesPngAndRawOfWhatIsShown) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  HWND w = open_window("2 capture shot\n", dir);
  stand_in::ClientSurface* s = stand_in::client_surface_of(GetDC(w));
  ASSERT_NE(s, nullptr);
  for (int x = 0; x < 640; ++x) s->indices[static_cast<size_t>(x)] = 249;  // row 0 red
  // Indices run row by row from the top, 640 to a row, so this is element 255999 of 256000.
  s->indices[static_cast<size_t>(399 * 640 + 639)] = 252;                  // last pixel blue
  // The first paint makes only frame 1, one short of the capture's frame.
  peek_all();
  EXPECT_TRUE(stand_in_testing::captures().empty());
  show_frame(w);  // the second picture: the capture follows it
  auto caps = stand_in_testing::captures();
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].name, "shot");
  EXPECT_EQ(caps[0].picture.width, 640);
  EXPECT_EQ(caps[0].picture.height, 400);

  std::vector<uint8_t> raw = read_file(dir + "/shot.raw");
  ASSERT_EQ(raw.size(), 640u * 400u);
  EXPECT_EQ(raw[0], 249);
  // Element 640 starts row 1, which was left at 0: the raw file holds one byte per pixel with no
  // header or padding.
  EXPECT_EQ(raw[640], 0);
  EXPECT_EQ(raw.back(), 252);

  // Read back with libpng itself.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/shot.png").c_str()));
  // The format has to be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it.
  // RGB makes libpng deliver three bytes per pixel however the file stores them.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 0);
  // The last pixel's red byte: 640 * 400 * 3 - 3 = 767997.
  size_t last = px.size() - 3;
  EXPECT_EQ(px[last], 0);
  EXPECT_EQ(px[last + 2], 255);
  std::filesystem::remove_all(dir);
}

TEST(Headless, MessageBoxesAreLoggedInUtf8AndAnsweredAtOnce) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  open_window("", dir);
  EXPECT_EQ(MessageBoxA(nullptr, "Change to 16, 256 or 64K colors.", "Nom fen\xEAtre", MB_OK),
            IDOK);
  MessageBoxA(nullptr, "second", "Wrong Display Mode", MB_OK);
  // Read while the host is still installed, so each line must have reached the file by the time
  // MessageBoxA returns.
  std::vector<uint8_t> text = read_file(dir + "/messages.txt");
  std::string s(text.begin(), text.end());
  EXPECT_EQ(s,
            "message box: Nom fen\xC3\xAAtre: Change to 16, 256 or 64K colors.\n"
            "message box: Wrong Display Mode: second\n");
  auto boxes = stand_in_testing::message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Nom fen\xEAtre");  // as the program gave it
  std::filesystem::remove_all(dir);
}

TEST(Headless, AProgramThatNeverWaitsIsClosedSomeFramesAfterTheScript) {
  HWND w = open_window("");
  stand_in::HeadlessOptions options;
  options.script = stand_in::parse_script("3 key x\n");
  options.close_after_frames = 10;
  // Replaces the host set up by open_window while the window stays open, since only these options
  // carry close_after_frames.
  stand_in::install_host(stand_in::make_headless_host(std::move(options)));
  bool closed = false;
  for (int frame = 0; frame < 100 && !closed; ++frame) {
    show_frame(w);
    for (const MSG& m : peek_all()) closed |= m.message == WM_CLOSE;
    if (closed) {
      // The count runs from the last script action: frame 3 plus 10 gives a close at frame 13.
      EXPECT_EQ(stand_in_testing::frames_shown(), 3 + 10);
    }
  }
  EXPECT_TRUE(closed);
  EXPECT_FALSE(IsWindow(w));
}

TEST(Headless, PacedAtTheRefreshRateWhenOneIsSet) {
  stand_in::DesktopSettings s;
  s.refresh_hz = 100;
  stand_in_testing::reset(s);
  EXPECT_EQ(stand_in::host().refresh_hz(), 100);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 6; ++i) stand_in::frame_shown();
  auto took = std::chrono::steady_clock::now() - start;
  // Six frames at 100 Hz have five gaps of 10 ms between them, 50 ms, less some tolerance. There
  // is no upper limit, as a busy machine may take longer.
  EXPECT_GE(took, std::chrono::milliseconds(45));
  stand_in_testing::reset();
  EXPECT_EQ(stand_in::host().refresh_hz(), 0);  // unpaced by default
}

TEST(Headless, WesternCodePageToUtf8) {
  // 0x80 is the euro sign in the Western code page, U+20AC, and takes three bytes; 0xE9 and 0xFF
  // keep their values as code points and take two.
  EXPECT_EQ(stand_in::western_to_utf8("a\xE9\x80\xFF"), "a\xC3\xA9\xE2\x82\xAC\xC3\xBF");
}

}  // namespace
