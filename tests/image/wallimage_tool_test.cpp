// The wallimage tool, run as a program: its choice of reader by name, what it prints, its exit
// codes and the files --out writes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"

namespace {

using gif_writer::Bytes;
using gif_writer::GifLayout;

// Runs the built program through a shell and compares its exit status, standard output and files
// with exact expected values. Inputs are made in the fixture's temporary directory: put() stores
// bytes under a name and returns that name quoted, ready to be pasted into the arguments of run().
// The commands start in that same directory, so a bare name finds its file. Most inputs come from
// one 4 x 3 GIF layout and one small raw file, so expected sizes, palettes and pixels can be
// worked out by hand.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class WallimageTool : public ::testing::Test {
 protected:
  // The arguments reach the shell as they are, so callers must quote paths themselves.
  ToolRun run(const std::string& arguments) {
    // popen gives only standard output, so standard error goes to a file and the two can be
    // checked apart.
    const std::string err_path = temp.file("stderr.txt");
    // Run in the directory, so that names are given as written (the name "gif" is raw).
    const std::string command = "cd '" + temp.path() + "' && " KORVATH_PROGRAM_RUNNER "'" +
                                std::string(WALLIMAGE_PATH) + "' " + arguments + " 2>'" + err_path +
                                "'";
    ToolRun r{};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return r;
    }
    char buffer[4096];
    // Draining the pipe before pclose lets the program write all its output; closing early could
    // end it with a broken pipe signal.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code. A program ended by a signal becomes -1,
    // which matches neither 0 nor 1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = gif_writer::read_file(err_path);
    r.err.assign(err.begin(), err.end());
    return r;
  }
  std::string put(const std::string& name, const Bytes& bytes) {
    const std::string path = temp.file(name);
    EXPECT_TRUE(gif_writer::write_file(path, bytes));
    return "'" + name + "'";
  }

  image_testing::TempDir temp;
};

GifLayout layout_4x3() {
  GifLayout layout;
  layout.width = 4;
  layout.height = 3;
  layout.bits = 2;
  // Two bits a pixel allow four colours, three bytes each: black, red, green and (10, 20, 30).
  layout.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 10, 20, 30};
  return layout;
}

const Bytes kPixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 3, 3};

Bytes raw_file_5x2() {
  // Width and height are 16-bit values, high byte first: 0, 5 is 5 and 0, 2 is 2. Then come 768
  // palette bytes and 5 x 2 pixels.
  Bytes f = {0, 5, 0, 2};
  for (int i = 0; i < 768; ++i) f.push_back(static_cast<uint8_t>(i));
  for (int i = 0; i < 10; ++i) f.push_back(static_cast<uint8_t>(i * 20));
  return f;
}

TEST_F(WallimageTool, GifPrintsItsMessagesAndSize) {
  const ToolRun r = run(put("pic.gif", gif_writer::encode(layout_4x3(), kPixels)));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Decompressing...\ndone.\n4 x 3\n");
}

TEST_F(WallimageTool, ReaderIsChosenByTheLastThreeLetters) {
  const Bytes gif = gif_writer::encode(layout_4x3(), kPixels);
  // "xgif" has no dot, so only the letters count, in either case.
  for (const char* name : {"pic.GIF", "pic.Gif", "xgif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(put(name, gif)).out, "Decompressing...\ndone.\n4 x 3\n");
    // Raw bytes under a GIF name are refused: the name picks the reader, not the content.
    EXPECT_EQ(run(put(name, raw_file_5x2())).out, "not a GIF file (GIF87a)\n");
  }
  // A name that is nothing but "gif" is raw; some character must come before the three letters.
  for (const char* name : {"gif", "pic.gi", "pic.mur", "picgif.x"}) {
    SCOPED_TRACE(name);
    const ToolRun raw = run(put(name, raw_file_5x2()));
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.out, "5 x 2\n");
    // GIF bytes read as raw: "GI" x "F8" is far more than an image may have.
    const ToolRun refused = run(put(name, gif));
    EXPECT_EQ(refused.status, 1);
    // 'G', 'I' are 0x47, 0x49, so the width is 71 * 256 + 73 = 18249; 'F', '8' give 70 * 256 + 56
    // = 17976.
    EXPECT_EQ(refused.out,
              "can't load wall image: 18249 x 17976 is more than the 67108864 "
              "pixels a wall image may have\n");
  }
}

TEST_F(WallimageTool, FailuresExitWithOne) {
  GifLayout aspect = layout_4x3();
  aspect.reserved = 1;
  const ToolRun corrupt = run(put("bad.gif", gif_writer::encode(aspect, kPixels)));
  EXPECT_EQ(corrupt.status, 1);
  EXPECT_EQ(corrupt.out, "corrupt GIF file (bad screen descriptor)\n");
  const ToolRun missing = run("'" + temp.file("none.mur") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "can't find file\n");
  const ToolRun empty_raw = run(put("empty.mur", {}));
  EXPECT_EQ(empty_raw.status, 1);
  EXPECT_EQ(empty_raw.out,
            "can't load wall image: the file holds 0 bytes, fewer than the 4 of a raw file's "
            "width and height\n");
}

TEST_F(WallimageTool, BadArgumentsGiveUsage) {
  const std::string file = put("pic.gif", gif_writer::encode(layout_4x3(), kPixels));
  for (const std::string& args :
       {std::string(""), file + " " + file, file + " --out", file + " --repeat",
        file + " --repeat 0", file + " --repeat x", file + " --frobnicate"}) {
    SCOPED_TRACE(args);
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Usage goes to standard error, which is why standard output must stay empty.
    EXPECT_NE(r.err.find("usage: wallimage FILE"), std::string::npos);
  }
}

TEST_F(WallimageTool, RepeatLoadsTheFileAgain) {
  const ToolRun r = run(put("pic.gif", gif_writer::encode(layout_4x3(), kPixels)) + " --repeat 3");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Decompressing...\ndone.\nDecompressing...\ndone.\nDecompressing...\ndone.\n4 x 3\n");
}

TEST_F(WallimageTool, OutWritesARawFileThatReloadsAndAPng) {
  GifLayout layout = layout_4x3();
  layout.interlaced = true;
  const std::string prefix = temp.file("converted");
  const ToolRun r =
      run(put("pic.gif", gif_writer::encode(layout, kPixels)) + " --out '" + prefix + "'");
  ASSERT_EQ(r.status, 0);

  const Bytes mur = gif_writer::read_file(prefix + ".mur");
  // 772 is 4 bytes of size plus 768 of palette; 12 is one byte for each of the 4 x 3 pixels.
  ASSERT_EQ(mur.size(), 772u + 12u);
  EXPECT_EQ(Bytes(mur.begin(), mur.begin() + 4), (Bytes{0, 4, 0, 3}));
  Bytes palette = layout.palette;
  palette.resize(768, 0);  // what the file has no entries for is black
  EXPECT_EQ(Bytes(mur.begin() + 4, mur.begin() + 772), palette);
  EXPECT_EQ(Bytes(mur.begin() + 772, mur.end()), kPixels);

  // The raw file reloads to the same image, and converts to the same raw file again.
  const std::string again = temp.file("again");
  const ToolRun reload = run("'" + prefix + ".mur' --out '" + again + "'");
  EXPECT_EQ(reload.out, "4 x 3\n");
  EXPECT_EQ(gif_writer::read_file(again + ".mur"), mur);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, (prefix + ".png").c_str()), 0);
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it: 4 * 3 *
  // 3 = 36 bytes.
  image.format = PNG_FORMAT_RGB;
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 3u);
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  ASSERT_EQ(rgb.size(), 36u);
  for (size_t i = 0; i < kPixels.size(); ++i) {
    // Pixel 3 has index 3, so rgb[9] to rgb[11] must equal palette bytes 9 to 11: 10, 20, 30.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[3 * i + c], layout.palette[3 * kPixels[i] + c]) << i;
  }
}

}  // namespace
