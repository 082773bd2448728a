// The whole-program harness: a temporary folder per test, a fresh stand-in, library and memory
// backend per run, and the present hook that numbers the presents and hands them to the test.
#include "tests/app_walk/walk_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/views_testing.h"

namespace {

// Each run resets the library, installs on_present as the backend's present hook, calls WinMain
// and then copies the counters gathered here into the fixture's fields. Hook and run meet only in
// one file-wide state, because the hook is a plain function that gets nothing but the call. So the
// state has to be filled before the hook is installed, and read before the next run replaces it.
// The fixture puts a temporary current directory around this, so files a test writes under
// relative names land there.
struct RunState {
  PresentWatcher watcher;
  int frame_limit = 0;
  int screen_presents = 0;
  int walk_frames = 0;
  int keeps = 0;
  bool title_shown = false;
  bool closed = false;
};
RunState state;

void on_present(MemoryCall call) {
  Present p = {call, state.screen_presents, 0};
  if (call == MEMORY_PRESENT_SCREEN) {
    p.screen_presents = ++state.screen_presents;
    if (p.screen_presents == TITLE_PRESENT) state.title_shown = true;
    if (p.screen_presents > LAST_PRESENT_BEFORE_WALK) {
      p.walk_frame = p.screen_presents - LAST_PRESENT_BEFORE_WALK;
      state.walk_frames = p.walk_frame;
    }
  } else {
    ++state.keeps;
  }
  // The watcher comes first, so it sees even the present that breaks the limit. The limit itself
  // is allowed: with 400, frame 400 passes and frame 401 fails the test and closes the window. The
  // closed flag keeps later presents of the same run from reporting it again.
  if (state.watcher) state.watcher(p);
  if (p.walk_frame > state.frame_limit && !state.closed) {
    state.closed = true;
    ADD_FAILURE() << "the walk did not end by frame " << state.frame_limit;
    stand_in_testing::user_close();
  }
}

}  // namespace

std::vector<unsigned char> work_screen_copy() {
  const unsigned char* work = memory_drawing_buffer() + work_screen.work_offset;
  return std::vector<unsigned char>(work, work + SCREEN_WIDTH * SCREEN_HEIGHT);
}

std::vector<unsigned char> raw_image(int width, int height,
                                     const std::vector<unsigned char>& palette,
                                     const std::vector<unsigned char>& pixels) {
  std::vector<unsigned char> bytes = {
      static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 255),
      static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height & 255)};
  bytes.insert(bytes.end(), palette.begin(), palette.end());
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

std::vector<unsigned char> test_palette() {
  std::vector<unsigned char> p(768);
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<unsigned char>(i);
    p[3 * i + 1] = static_cast<unsigned char>(255 - i);
    // The product wraps at 256: entry 255 gives 1785 & 255 = 249.
    p[3 * i + 2] = static_cast<unsigned char>((7 * i) & 255);
  }
  return p;
}

// Pixel values stay within 16 to 215; x = 5, y = 3 gives 16 + 6 = 22.
std::vector<unsigned char> pattern_raw_image(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(16 + (x ^ y) % 200);
  return raw_image(width, height, test_palette(), pixels);
}

bool write_bytes(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is tested first, so the file is closed even after a short write, and a failure while
  // closing counts too.
  return std::fclose(f) == 0 && ok;
}

std::string start_script(int x, int y) {
  return "100 move " + std::to_string(x) + " " + std::to_string(y) + "\n100 release left\n";
}

void end_walk_now() { stand_in_testing::user_button(false, true); }

void WalkTest::SetUp() {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  previous_directory_ = here;
  std::string pattern = (std::filesystem::temp_directory_path() / "korvath_walk_XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folder = name.data();
  ASSERT_EQ(chdir(folder.c_str()), 0);
}

void WalkTest::TearDown() {
  memory_backend_set_present_hook(nullptr);
  reset_view_testing();
  state = RunState{};
  heap_release(&WallImage.pixels);
  if (!previous_directory_.empty()) {
    EXPECT_EQ(chdir(previous_directory_.c_str()), 0);
  }
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

int WalkTest::run(const std::string& command_line, const std::string& script,
                  const PresentWatcher& watcher, int frame_limit, const MemoryLayout& layout) {
  // A program that ended inside the walk (the window closed) never freed its image.
  heap_release(&WallImage.pixels);
  reset_for_test({}, script);
  memory_backend_configure(layout);

  state = RunState{};
  state.watcher = watcher;
  state.frame_limit = frame_limit;
  memory_backend_set_present_hook(on_present);

  std::vector<char> text(command_line.begin(), command_line.end());
  text.push_back('\0');
  testing::internal::CaptureStderr();
  int result = WinMain(nullptr, nullptr, text.data(), SW_SHOWNORMAL);
  stderr_text = testing::internal::GetCapturedStderr();

  memory_backend_set_present_hook(nullptr);
  walk_frames = state.walk_frames;
  keeps = state.keeps;
  title_shown = state.title_shown;
  // Only the last run's calls remain when a test runs the program twice.
  calls.clear();
  for (int i = 0; i < memory_call_log_length(); ++i) calls.push_back(memory_call_at(i));
  state.watcher = nullptr;
  return result;
}
