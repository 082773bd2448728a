// The GIF reader against the plain decoder, which follows the reader's steps one by one and
// shares no code with it: on generated streams for every minimum code size against every bits
// per pixel, and on a file whose code size is below its bits per pixel. The plain decoder
// itself is checked against giflib on files every decoder reads alike, and against cases
// worked out by hand.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/image/gif_streams.h"
#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"
#include "tests/image/plain_gif_decoder.h"

namespace {

using gif_writer::Bytes;
using gif_writer::GifLayout;
using image_testing::GifResult;

const Bytes kPaletteBefore(768, 0xA5);

plain_gif::Result as_plain(const GifResult& r) {
  plain_gif::Result p;
  p.ok = r.ok;
  p.pixels = r.pixels;
  p.width = r.width;
  p.height = r.height;
  p.palette = r.palette;
  p.messages = r.messages;
  return p;
}

class PlainReference : public image_testing::ImageTest {
 protected:
  // What the reader makes of the bytes, against the plain decoder: "" when they agree.
  std::string reader_against_plain(const Bytes& file) {
    const plain_gif::Result expected = plain_gif::decode(file, kPaletteBefore);
    return plain_gif::difference(expected, as_plain(load_gif_bytes(file, 1, kPaletteBefore)));
  }
};

// One case per minimum code size: its streams against every depth, of every kind.
class GeneratedStreams : public PlainReference, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedStreams, ReaderGivesWhatThePlainDecoderGives) {
  static const std::vector<gif_streams::Stream> streams = gif_streams::generated_streams();
  for (const gif_streams::Stream& s : streams) {
    if (s.m != GetParam()) continue;
    EXPECT_EQ(reader_against_plain(s.file), "") << s.name;
  }
}

INSTANTIATE_TEST_SUITE_P(CodeSizesAgainstDepths, GeneratedStreams, ::testing::Range(1, 12),
                         [](const auto& info) { return "m" + std::to_string(info.param); });

// Code size 2 with 8 colours: one row of 560 pixels in runs of four of the indices 0 to 3, as
// an encoder of code size 2 writes it. Its codes 6 and 7 are strings to the encoder and single
// pixels to the reader, except where one arrives as the string being defined: it is then the
// previous string and that string's first pixel, while the string defined next begins with the
// code's own pixel.
TEST_F(PlainReference, CodeSizeBelowTheDepthGivesSinglePixelsBelowTheColourCount) {
  const Bytes file = gif_writer::read_file(KORVATH_FIXTURES "/runs_of_four_m2_b3.gif");
  ASSERT_EQ(file.size(), 148u);
  const size_t descriptor = 13 + 3 * 8;
  ASSERT_EQ(file[10] & 0x87, 0x82) << "a colour table of 8 entries";
  ASSERT_EQ(file[descriptor], ',');
  ASSERT_EQ(file[descriptor + 5] | file[descriptor + 6] << 8, 560);
  ASSERT_EQ(file[descriptor + 7] | file[descriptor + 8] << 8, 1);
  ASSERT_EQ(file[descriptor + 9] & 0x40, 0) << "not interlaced";
  ASSERT_EQ(file[descriptor + 10], 2) << "code size 2";
  const plain_gif::Result expected = plain_gif::decode(file, kPaletteBefore);
  ASSERT_TRUE(expected.ok);
  // Codes 6 and 7 come out as the single pixels 6 and 7.
  EXPECT_NE(std::count(expected.pixels.begin(), expected.pixels.end(), 7), 0);
  EXPECT_NE(std::count(expected.pixels.begin(), expected.pixels.end(), 6), 0);
  EXPECT_EQ(plain_gif::difference(expected, as_plain(load_gif_bytes(file, 1, kPaletteBefore))), "");
}

// The plain decoder on cases worked out by hand.
TEST(PlainDecoder, CasesWorkedOutByHand) {
  struct Case {
    const char* name;
    int bits, minimum_code_size, width, height;
    bool interlaced;
    std::vector<std::pair<int, int>> codes;
    Bytes pixels;
  };
  const std::vector<Case> cases = {
      // clang-format off
      // Codes 6 and 7 are single pixels with 8 colours and code size 2.
      {"code size below the depth", 3, 2, 6, 1, false,
       {{4, 3}, {0, 3}, {1, 3}, {6, 3}, {6, 4}, {5, 4}}, {0, 1, 6, 6, 0, 0}},
      // The first code (no clear code before it) defines string 6 = 0 1.
      {"no leading clear code", 2, 2, 4, 1, false, {{1, 3}, {6, 3}, {1, 4}, {5, 4}}, {1, 0, 1, 1}},
      // Code size 1: clear 2, end 3; string 4 = 1 0.
      {"code size one", 1, 1, 4, 1, false, {{2, 2}, {1, 2}, {0, 2}, {4, 3}, {3, 3}}, {1, 0, 1, 0}},
      // The string being defined (6) is the previous one and its first pixel: 1 1 1.
      {"string being defined", 2, 2, 4, 1, false, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {1, 1, 1, 0}},
      // Rows 0, 2, 1 of three: the pixels 1 2 3 land in rows 0, 2, 1.
      {"interlaced, three rows", 2, 2, 1, 3, true, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}},
       {1, 3, 2}},
      // Pixels beyond the image are dropped; data without an end code ends the image.
      {"extra pixels, no end code", 2, 2, 2, 1, false, {{4, 3}, {3, 3}, {2, 3}, {1, 3}}, {3, 2}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.bits = c.bits;
    layout.minimum_code_size = c.minimum_code_size;
    layout.interlaced = c.interlaced;
    const plain_gif::Result r =
        plain_gif::decode(gif_writer::make_file(layout, gif_writer::pack_codes(c.codes)), {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pixels, c.pixels);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
  }
}

// The plain decoder's messages and the sizes it writes on damaged files, by hand.
TEST(PlainDecoder, FailuresByHand) {
  GifLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.bits = 2;
  const Bytes good = gif_writer::make_file(layout, gif_writer::lzw_encode({1, 2, 3, 0, 1, 2}, 2));
  Bytes aspect = good;
  aspect[12] = 1;
  const Bytes cyclic =
      gif_writer::make_file(layout, gif_writer::pack_codes({{7, 3}, {7, 3}, {7, 4}, {5, 4}}));
  const Bytes endless(good.begin(), good.end() - 2);  // no terminating block, no trailer
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> messages;
    int width;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {"not a GIF file (GIF87a)"}, -7},
      {"byte 12", aspect, {"corrupt GIF file (bad screen descriptor)"}, -7},
      {"cyclic string", cyclic, {"Decompressing...", "Corrupt GIF file (OutCount)!"}, 3},
      {"sub-blocks without an end", endless, {"corrupt GIF file (unblock)"}, 3},
      {"good", good, {"Decompressing...", "done."}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const plain_gif::Result r = plain_gif::decode(c.file, {});
    EXPECT_EQ(r.ok, c.name == std::string("good"));
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_EQ(r.width, c.width);
  }
  EXPECT_EQ(plain_gif::decode(good, {}).pixels, (Bytes{1, 2, 3, 0, 1, 2}));
}

// Where every decoder reads a file alike (code size at least the depth, 2 to 8), giflib, which
// nobody here wrote, agrees with the plain decoder.
TEST(PlainDecoder, AgreesWithGiflibOnFilesEveryDecoderReadsAlike) {
  image_testing::TempDir temp;
  for (const gif_streams::Stream& s : gif_streams::generated_streams()) {
    const bool encoder_like =
        s.name.find("_encoded") != std::string::npos || s.name.find("_mixed") != std::string::npos;
    if (!encoder_like || s.m < std::max(2, s.b) || s.m > 8) continue;
    SCOPED_TRACE(s.name);
    const plain_gif::Result plain = plain_gif::decode(s.file, {});
    ASSERT_TRUE(plain.ok);
    const std::string path = temp.file("stream.gif");
    ASSERT_TRUE(gif_writer::write_file(path, s.file));
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    const SavedImage& image = gif->SavedImages[0];
    const Bytes theirs(image.RasterBits,
                       image.RasterBits + static_cast<size_t>(image.ImageDesc.Width) *
                                              static_cast<size_t>(image.ImageDesc.Height));
    DGifCloseFile(gif, &error);
    EXPECT_EQ(plain.pixels, theirs);
  }
}

}  // namespace
