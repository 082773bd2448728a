// The application's start-up: which file is chosen, which reader reads it, what is said when
// nothing can be loaded, the palette, and the order of the steps around the walk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/app_walk/walk_harness.h"
#include "tests/image/gif_writer.h"

using namespace stand_in_testing;

namespace {

// The title screen waits for any button; a right press ends the walk after one frame.
const char one_frame_script[] = "100 move 320 200\n100 press right\n";

enum class Kind { raw, gif, flat_raw };
struct File {
  std::string name;
  Kind kind;
  int width, height;  // raw and gif
};

std::vector<unsigned char> gif_image(int width, int height, int bits = 8) {
  gif_writer::GifLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bits = bits;
  std::vector<unsigned char> palette = test_palette();
  palette.resize(3u << bits);
  layout.palette = palette;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % (1u << bits));
  return gif_writer::encode(layout, pixels);
}

bool write(const File& f) {
  switch (f.kind) {
    case Kind::raw:
      return write_bytes(f.name, pattern_raw_image(f.width, f.height));
    case Kind::gif:
      return write_bytes(f.name, gif_image(f.width, f.height));
    case Kind::flat_raw:
      return write_bytes(f.name, raw_image(0, 5, test_palette(), {}));
  }
  return false;
}

enum class Outcome { loads, cant_find, cant_load, gif_refused };
struct NameCase {
  const char* label;
  std::string command_line;
  std::vector<File> files;
  Outcome outcome;
  int width = 0, height = 0;  // of the image the walk got
};

const std::string name79(79, 'n');
const std::string name80(80, 'n');
const std::string name200(200, 'n');

// Raw images here are 4 x 2, 6 x 5 or 7 x 7 and GIF images 5 x 3, so the size the walk gets
// tells which file was read and by which reader.
const NameCase name_cases[] = {
    // clang-format off
    {"only image.mur", "", {{"image.mur", Kind::raw, 4, 2}}, Outcome::loads, 4, 2},
    {"image2.mur first", "",
     {{"image2.mur", Kind::raw, 6, 5}, {"image.mur", Kind::raw, 4, 2},
      {"tuerk009.gif", Kind::gif, 5, 3}},
     Outcome::loads, 6, 5},
    {"image.mur before the gif", "",
     {{"image.mur", Kind::raw, 4, 2}, {"tuerk009.gif", Kind::gif, 5, 3}}, Outcome::loads, 4, 2},
    {"only tuerk009.gif", "", {{"tuerk009.gif", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {"no default present", "", {{"image3.mur", Kind::raw, 4, 2}}, Outcome::cant_find},
    {"two words use the defaults", "one two",
     {{"image2.mur", Kind::raw, 6, 5}, {"one", Kind::raw, 7, 7}, {"two", Kind::raw, 7, 7}},
     Outcome::loads, 6, 5},
    {"two words, no default", "one two", {{"one", Kind::raw, 7, 7}}, Outcome::cant_find},
    {"one argument: no default tried", "missing.mur", {{"image.mur", Kind::raw, 4, 2}},
     Outcome::cant_find},
    {"argument raw", "walls.mur", {{"walls.mur", Kind::raw, 7, 7}}, Outcome::loads, 7, 7},
    {"argument in a folder", "sub/walls.mur", {{"sub/walls.mur", Kind::raw, 7, 7}},
     Outcome::loads, 7, 7},
    {".gif", "pic.gif", {{"pic.gif", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {".GIF", "pic.GIF", {{"pic.GIF", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {".Gif", "pic.Gif", {{"pic.Gif", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {"xgif", "xgif", {{"xgif", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {"xGiF", "xGiF", {{"xGiF", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {"gif alone is raw", "gif", {{"gif", Kind::raw, 4, 2}}, Outcome::loads, 4, 2},
    {".gi is raw", "pic.gi", {{"pic.gi", Kind::raw, 4, 2}}, Outcome::loads, 4, 2},
    {"gifs is raw", "pic.gifs", {{"pic.gifs", Kind::raw, 4, 2}}, Outcome::loads, 4, 2},
    {"raw data under a GIF name", "pic.GIF", {{"pic.GIF", Kind::raw, 4, 2}},
     Outcome::gif_refused},
    {"raw file refused", "flat.mur", {{"flat.mur", Kind::flat_raw, 0, 5}}, Outcome::cant_load},
    {"79 characters fit", name79, {{name79, Kind::raw, 7, 7}}, Outcome::loads, 7, 7},
    {"80 characters are refused", name80, {{name80, Kind::raw, 7, 7}}, Outcome::cant_find},
    {"200 characters are refused", name200, {{name200, Kind::raw, 7, 7}}, Outcome::cant_find},
    // A quoted name is one argument without its quotes, blanks and all; unquoted it is two
    // words, and the defaults are used as ever.
    {"quoted name with blanks", "\"sub/my  walls.mur\"", {{"sub/my  walls.mur", Kind::raw, 7, 7}},
     Outcome::loads, 7, 7},
    {"quoted GIF name", "\"my pic.gif\"", {{"my pic.gif", Kind::gif, 5, 3}}, Outcome::loads, 5, 3},
    {"unquoted name with a blank", "my walls.mur",
     {{"my walls.mur", Kind::raw, 7, 7}, {"image2.mur", Kind::raw, 6, 5}}, Outcome::loads, 6, 5},
    {"quoted missing name: no default tried", "\"no such.mur\"", {{"image.mur", Kind::raw, 4, 2}},
     Outcome::cant_find},
    // The 80-byte limit counts the name, not its quotes.
    {"79 characters quoted fit", "\"" + name79 + "\"", {{name79, Kind::raw, 7, 7}},
     Outcome::loads, 7, 7},
    {"80 characters quoted are refused", "\"" + name80 + "\"", {{name80, Kind::raw, 7, 7}},
     Outcome::cant_find},
    // clang-format on
};

class StartUpTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    ASSERT_EQ(mkdir("sub", 0755), 0);
  }
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(StartUpTest, NameAndReaderChoice) {
  for (const NameCase& c : name_cases) {
    SCOPED_TRACE(c.label);
    for (const File& f : c.files) ASSERT_TRUE(write(f)) << f.name;

    int width = -1, height = -1;
    bool pointer_at_title = false;
    int result = run(c.command_line, one_frame_script, [&](const Present& p) {
      if (p.screen_presents == TITLE_PRESENT && p.call == MEMORY_PRESENT_SCREEN) {
        width = WallImage.width;
        height = WallImage.height;
        pointer_at_title = pointer_visible();
      }
    });
    // A walk ends with 0; a program that could not load its image failed, and says so.
    EXPECT_EQ(result, c.outcome == Outcome::loads ? 0 : 1);
    EXPECT_FALSE(main_window_alive());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), MEMORY_SHUTDOWN);
    EXPECT_EQ(WallImage.pixels, nullptr);  // freed, or never loaded

    const bool cant_find = contains(stderr_text, "can't find file\n");
    const bool cant_load = contains(stderr_text, "can't load wall image\n");
    const bool not_gif = contains(stderr_text, "not a GIF file (GIF87a)\n");
    switch (c.outcome) {
      case Outcome::loads:
        EXPECT_TRUE(title_shown);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(pointer_at_title);
        EXPECT_EQ(walk_frames, 1);
        EXPECT_FALSE(cant_find || cant_load || not_gif) << stderr_text;
        break;
      case Outcome::cant_find:
      case Outcome::cant_load:
      case Outcome::gif_refused:
        EXPECT_FALSE(title_shown);
        EXPECT_EQ(walk_frames, 0);
        EXPECT_EQ(cant_find, c.outcome == Outcome::cant_find) << stderr_text;
        EXPECT_EQ(cant_load, c.outcome == Outcome::cant_load) << stderr_text;
        EXPECT_EQ(not_gif, c.outcome == Outcome::gif_refused) << stderr_text;
        if (c.command_line.empty() ||
            (c.command_line.find(' ') != std::string::npos && c.command_line[0] != '"')) {
          // Without exactly one argument the last default is tested before giving up.
          std::vector<std::string> asked = stand_in_testing::files_asked_for();
          ASSERT_FALSE(asked.empty());
          EXPECT_EQ(asked.back(), "tuerk009.gif");
        }
        // The message is made visible before the window goes.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], MEMORY_PRESENT_AND_KEEP);
        break;
    }
    for (const File& f : c.files) std::remove(f.name.c_str());
  }
}

// The console line says what went wrong; the walk never starts, even with a file that exists
// under the full name and under the cut one.
TEST_F(StartUpTest, OverlongArgumentIsNotCutToAnotherName) {
  ASSERT_TRUE(write({name80, Kind::raw, 7, 7}));
  ASSERT_TRUE(write({name79, Kind::raw, 7, 7}));
  EXPECT_EQ(run(name80, one_frame_script), 1);
  EXPECT_FALSE(title_shown);
  EXPECT_TRUE(contains(stderr_text, "can't find file\n"));
}

TEST_F(StartUpTest, PaletteEntriesTheGifDoesNotGiveAreBlack) {
  // A first run leaves a palette of no black entries in the image record.
  ASSERT_TRUE(write({"image.mur", Kind::raw, 4, 2}));
  ASSERT_EQ(run("", one_frame_script), 0);
  ASSERT_TRUE(title_shown);

  ASSERT_TRUE(write_bytes("two.gif", gif_image(4, 4, 1)));  // a colour table of 2 entries
  std::vector<PaletteEntry> at_title;
  ASSERT_EQ(run("two.gif", one_frame_script,
                [&](const Present& p) {
                  if (p.screen_presents == TITLE_PRESENT && p.call == MEMORY_PRESENT_SCREEN)
                    at_title.assign(palette_state.palette_store, palette_state.palette_store + 256);
                }),
            0);
  ASSERT_EQ(at_title.size(), 256u);
  const std::vector<unsigned char> file_palette = test_palette();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(at_title[i].red, file_palette[3 * i] * 257);
    EXPECT_EQ(at_title[i].green, file_palette[3 * i + 1] * 257);
    EXPECT_EQ(at_title[i].blue, file_palette[3 * i + 2] * 257);
  }
  for (int i = 2; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at_title[i].red, 0);
    EXPECT_EQ(at_title[i].green, 0);
    EXPECT_EQ(at_title[i].blue, 0);
  }
}

TEST_F(StartUpTest, StepsComeInOrderAroundTheWalk) {
  ASSERT_TRUE(write({"image.mur", Kind::raw, 4, 2}));
  ASSERT_EQ(run("", one_frame_script), 0);
  EXPECT_EQ(calls,
            (std::vector<MemoryCall>{
                MEMORY_OPEN_WINDOW, MEMORY_CREATE_BUFFERS,
                // screen_init
                MEMORY_ADOPT_SYSTEM_COLORS, MEMORY_UPLOAD_PALETTE_RANGE, MEMORY_PRESENT_SCREEN,
                // the load, then the image's palette and double buffering
                MEMORY_USE_SINGLE_BUFFER, MEMORY_UPLOAD_PALETTE_RANGE, MEMORY_USE_DOUBLE_BUFFER,
                // the title, then both buffers black, then one frame
                MEMORY_PRESENT_SCREEN, MEMORY_USE_DOUBLE_BUFFER, MEMORY_PRESENT_SCREEN,
                MEMORY_PRESENT_SCREEN,
                // the end
                MEMORY_PRESENT_AND_KEEP, MEMORY_SHUTDOWN}));
  int first = -1, count = -1;
  memory_last_upload(&first, &count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(memory_calls_out_of_order(), 0);
}

// While a GIF loads, its messages go straight to the visible screen in pen 255, with no
// pointer; the walk has the pointer and double buffering.
TEST_F(StartUpTest, LoadingIsSingleBufferedWithoutPointer) {
  ASSERT_TRUE(write({"tuerk009.gif", Kind::gif, 5, 3}));
  struct Seen {
    int mode;
    bool pointer;
    int pen;
  };
  std::vector<Seen> loading, walking;
  ASSERT_EQ(run("", one_frame_script,
                [&](const Present& p) {
                  Seen s = {work_screen.buffer_mode, pointer_visible(), pen_state.pen_color};
                  if (p.call == MEMORY_PRESENT_AND_KEEP && p.screen_presents == 1)
                    loading.push_back(s);
                  if (p.walk_frame > 0) walking.push_back(s);
                }),
            0);
  ASSERT_FALSE(loading.empty());  // the GIF reader reports its progress
  for (const Seen& s : loading) {
    EXPECT_EQ(s.mode, 1);
    EXPECT_FALSE(s.pointer);
    EXPECT_EQ(s.pen, 255);
  }
  ASSERT_EQ(walking.size(), 1u);
  EXPECT_EQ(walking[0].mode, 2);
  EXPECT_TRUE(walking[0].pointer);
}

}  // namespace
