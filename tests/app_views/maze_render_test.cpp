// The render tool from outside: its exit status and messages for bad arguments, and the files
// it writes, decoded with libpng and compared with the raw indices through the image's palette.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 400;

class MazeRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/maze_render_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    image_ = dir_ + "/wall.mur";
    // 64 x 64, palette entry i = (i, 255 - i, i / 2), texels 1..250.
    std::vector<unsigned char> file = {0, 64, 0, 64};
    for (int i = 0; i < 256; ++i) {
      palette_.push_back(static_cast<unsigned char>(i));
      palette_.push_back(static_cast<unsigned char>(255 - i));
      palette_.push_back(static_cast<unsigned char>(i / 2));
    }
    file.insert(file.end(), palette_.begin(), palette_.end());
    for (int v = 0; v < 64; ++v)
      for (int u = 0; u < 64; ++u) file.push_back(static_cast<unsigned char>(1 + (u + v) % 250));
    write_file(image_, file);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  static void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the tool; returns its exit status and keeps its stderr in errors_.
  int run(const std::string& args) {
    std::string err = dir_ + "/stderr.txt";
    std::string command =
        KORVATH_PROGRAM_RUNNER MAZE_RENDER_PATH " " + args + " >/dev/null 2>'" + err + "'";
    int status = std::system(command.c_str());
    std::vector<unsigned char> e = read_file(err);
    errors_.assign(e.begin(), e.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The PNG decoded to RGB, or empty when it does not decode.
  static std::vector<unsigned char> decode_png(const std::string& path, int* w, int* h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
  }

  // The written frame: the raw indices agree with the PNG through the image's palette.
  std::vector<unsigned char> checked_frame(const std::string& prefix) {
    std::vector<unsigned char> raw = read_file(prefix + ".raw");
    EXPECT_EQ(raw.size(), static_cast<size_t>(kWidth * kHeight));
    int w = 0, h = 0;
    std::vector<unsigned char> rgb = decode_png(prefix + ".png", &w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    if (raw.size() != static_cast<size_t>(kWidth * kHeight) || rgb.size() != raw.size() * 3) {
      ADD_FAILURE() << "no frame written";
      return {};
    }
    for (size_t i = 0; i < raw.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        if (rgb[3 * i + k] != palette_[3 * raw[i] + k]) {
          ADD_FAILURE() << "pixel " << i << " channel " << k;
          return raw;
        }
      }
    }
    return raw;
  }

  static bool border_is_black(const std::vector<unsigned char>& raw) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((x < 32 || x > 608 || y < 32 || y > 368) && raw[y * kWidth + x] != 0) return false;
    return true;
  }

  std::string dir_, image_, errors_;
  std::vector<unsigned char> palette_;
};

TEST_F(MazeRenderTest, BadArgumentsExitWithOneAndSayWhy) {
  const std::string image = "--image '" + image_ + "' ";
  struct Case {
    std::string args, says;
  };
  const Case table[] = {
      {"", "--image"},
      {image + "--bogus", "unknown option"},
      {image + "--x", "needs a value"},
      {image + "--x abc", "needs a number"},
      {image + "--x 12z", "needs a number"},
      {image + "--heading 256", "outside"},
      {image + "--heading -1", "outside"},
      {image + "--shift 8", "outside"},
      {image + "--x -1", "outside"},
      {image + "--y 16384", "outside"},
      {image + "--repeat 0", "outside"},
      {"--image '" + dir_ + "/missing.mur'", "could not be loaded"},
      {"--image '" + dir_ + "/missing.gif'", "could not be loaded"},
  };
  for (const Case& c : table) {
    EXPECT_EQ(run(c.args), 1) << c.args;
    EXPECT_NE(errors_.find(c.says), std::string::npos) << c.args << ": " << errors_;
  }
}

TEST_F(MazeRenderTest, AnImageWithoutPixelsIsRefused) {
  std::vector<unsigned char> empty(4 + 768, 0);  // 0 x 0
  write_file(dir_ + "/empty.mur", empty);
  EXPECT_EQ(run("--image '" + dir_ + "/empty.mur'"), 1);
}

TEST_F(MazeRenderTest, OutWritesTheStartViewAsRawAndPng) {
  ASSERT_EQ(run("--image '" + image_ + "' --out '" + dir_ + "/start'"), 0) << errors_;
  std::vector<unsigned char> raw = checked_frame(dir_ + "/start");
  ASSERT_FALSE(raw.empty());
  EXPECT_TRUE(border_is_black(raw));
  // The face ahead fills the viewport's middle with texels (1..250).
  for (int y = 32; y <= 368; ++y) ASSERT_GE(raw[y * kWidth + 320], 1) << y;

  // Drawing it again and again gives the same frame; the defaults are the start state.
  ASSERT_EQ(run("--image '" + image_ + "' --x 3072 --y 3072 --heading 64 --repeat 3 --out '" +
                dir_ + "/again'"),
            0);
  EXPECT_EQ(read_file(dir_ + "/again.raw"), raw);
  // Another heading is another picture.
  ASSERT_EQ(run("--image '" + image_ + "' --heading 0 --out '" + dir_ + "/turned'"), 0);
  EXPECT_NE(read_file(dir_ + "/turned.raw"), raw);
}

TEST_F(MazeRenderTest, MapDrawsTheLinesAndTheCaretOnly) {
  ASSERT_EQ(run("--image '" + image_ + "' --map --out '" + dir_ + "/map'"), 0) << errors_;
  std::vector<unsigned char> raw = checked_frame(dir_ + "/map");
  ASSERT_FALSE(raw.empty());
  EXPECT_TRUE(border_is_black(raw));
  for (unsigned char p : raw) ASSERT_TRUE(p == 0 || p == 255);
  EXPECT_EQ(raw[200 * kWidth + 320], 255);  // the caret's tip
  EXPECT_EQ(raw[203 * kWidth + 317], 255);
  // At shift 2 the face ahead of the start runs along row 184 from column 304 to 336.
  for (int x = 304; x <= 336; ++x) EXPECT_EQ(raw[184 * kWidth + x], 255) << x;

  ASSERT_EQ(run("--image '" + image_ + "' --map --shift 7 --out '" + dir_ + "/small'"), 0);
  std::vector<unsigned char> small = read_file(dir_ + "/small.raw");
  ASSERT_EQ(small.size(), raw.size());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (small[y * kWidth + x] != 0) {
        ASSERT_TRUE(std::abs(x - 320) <= 8 && std::abs(y - 200) <= 8) << x << "," << y;
      }
    }
  }
}

// A GIF made by ImageMagick, named in capitals: read as GIF by its name.
TEST_F(MazeRenderTest, AGifNamedInAnyCaseIsReadAsGif) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  std::string gif = dir_ + "/WALL.GIF";
  ASSERT_EQ(std::system(("convert -size 32x32 xc:'#204080' '" + gif + "'").c_str()), 0);
  ASSERT_EQ(run("--image '" + gif + "' --out '" + dir_ + "/gif'"), 0) << errors_;
  std::vector<unsigned char> raw = read_file(dir_ + "/gif.raw");
  ASSERT_EQ(raw.size(), static_cast<size_t>(kWidth * kHeight));
  int w = 0, h = 0;
  std::vector<unsigned char> rgb = decode_png(dir_ + "/gif.png", &w, &h);
  ASSERT_EQ(rgb.size(), raw.size() * 3);
  // The face ahead shows the GIF's one colour.
  size_t centre = 3 * (200 * kWidth + 320);
  EXPECT_EQ(rgb[centre], 0x20);
  EXPECT_EQ(rgb[centre + 1], 0x40);
  EXPECT_EQ(rgb[centre + 2], 0x80);
  // The same bytes under a name not ending in gif are read as raw: refused, or another picture.
  std::string renamed = dir_ + "/wall.gif.mur";
  ASSERT_EQ(std::system(("cp '" + gif + "' '" + renamed + "'").c_str()), 0);
  int as_raw_status = run("--image '" + renamed + "' --out '" + dir_ + "/asraw'");
  EXPECT_TRUE(as_raw_status == 0 || as_raw_status == 1);
  if (as_raw_status == 0) {
    std::vector<unsigned char> as_raw = decode_png(dir_ + "/asraw.png", &w, &h);
    ASSERT_EQ(as_raw.size(), rgb.size());
    EXPECT_NE(std::vector<unsigned char>(as_raw.begin() + centre, as_raw.begin() + centre + 3),
              std::vector<unsigned char>(rgb.begin() + centre, rgb.begin() + centre + 3));
  }
}

}  // namespace
