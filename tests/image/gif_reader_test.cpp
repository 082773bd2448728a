// The GIF reader on files made by our own writer: the header checks and their messages, the
// palette, interlacing, the LZW stream's quirks, and the verbose switch.
#include <gtest/gtest.h>

#include <numeric>

#include "backend/memory/memory_backend.h"
#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"

namespace {

using gif_writer::Bytes;
using gif_writer::GifLayout;
using image_testing::GifResult;
using Messages = std::vector<std::string>;

// Builds GIF files in memory, has the reader load them, and compares the pixels, sizes, palette
// and messages that come back. Ordinary images go through the writer's encoder, while unusual
// streams are spelled out as pairs of code and bit width and wrapped into a file. Before a load
// the sizes hold -7 and, unless a test supplies its own palette, the palette bytes hold 0xA5, so
// whatever the reader left untouched can be recognised. The messages are compared as whole lists,
// which also fixes their order and how far the reader got.
const Messages kPlainSuccess = {"Decompressing...", "done."};

class GifReader : public image_testing::ImageTest {};

// Each row starts 3 further on, so displaced rows show. With 4 colours a 3 x 2 image is 0 1 2 over
// 3 0 1; with 2 colours it is a chequerboard.
Bytes checker(int width, int height, int colors) {
  Bytes pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[y * width + x] = static_cast<uint8_t>((x + 3 * y) % colors);
  return pixels;
}

TEST_F(GifReader, TwoColourImageDecodesWithItsPaletteAndTheRestOfTheBufferKept) {
  GifLayout layout;
  layout.width = 4;
  layout.height = 4;
  layout.bits = 1;
  layout.palette = {10, 20, 30, 200, 210, 220};
  const Bytes pixels = {0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0};
  const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.height, 4);
  EXPECT_EQ(r.pixels, pixels);
  EXPECT_EQ(r.messages, kPlainSuccess);
  EXPECT_EQ(Bytes(r.palette.begin(), r.palette.begin() + 6), layout.palette);
  // Two colours take 6 bytes, so the other 762 of the 768 must keep their filling.
  EXPECT_EQ(Bytes(r.palette.begin() + 6, r.palette.end()), Bytes(762, 0xA5));
}

TEST_F(GifReader, EveryDepthRoundTrips) {
  for (int bits = 1; bits <= 8; ++bits) {
    SCOPED_TRACE(bits);
    GifLayout layout;
    layout.width = 37;
    layout.height = 23;
    layout.bits = bits;
    // The largest sum is 36 + 3 x 22 = 102. Up to depth 6 the colour count wraps it; at 7 and 8
    // the pixels are the same and only the depth in the file differs.
    const Bytes pixels = checker(37, 23, 1 << bits);
    const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pixels, pixels);
  }
}

TEST_F(GifReader, LaterVersionIsReadTheSame) {
  GifLayout layout;
  // The signature check accepts this version too, although its failure message names GIF87a.
  layout.version = "89a";
  layout.width = 9;
  layout.height = 5;
  layout.bits = 4;
  const Bytes pixels = checker(9, 5, 16);
  const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels, pixels);
}

// A file that must be refused, with the one message it must produce.
struct HeaderFailure {
  const char* name;
  Bytes bytes;
  const char* message;
};

GifLayout small_layout() {
  GifLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.bits = 2;
  return layout;
}

// The pixels use 4 colours, which fits the 2 bits of small_layout. Callers alter the layout's
// header fields, so the image data stay valid and only the header is on trial.
Bytes small_file(GifLayout layout = small_layout()) {
  return gif_writer::encode(layout, checker(layout.width, layout.height, 4));
}

TEST_F(GifReader, HeaderFailuresReportTheirMessageAndGiveNoImage) {
  GifLayout aspect = small_layout();
  // This value ends up in byte 12, the last of the screen descriptor, where anything but 0 is
  // refused here.
  aspect.reserved = 49;
  GifLayout far_separator = small_layout();
  // None of the 100 filler bytes is a separator, so the real one comes as byte 101, too late for
  // the reader's search.
  far_separator.before_image = Bytes(100, 0x21);
  Bytes not_gif = small_file();
  not_gif[2] = 'G';
  const std::vector<HeaderFailure> cases = {
      {"empty", {}, "not a GIF file (GIF87a)"},
      {"two bytes", {'G', 'I'}, "not a GIF file (GIF87a)"},
      {"signature", not_gif, "not a GIF file (GIF87a)"},
      {"byte 12", small_file(aspect), "corrupt GIF file (bad screen descriptor)"},
      {"cut in the screen descriptor",
       {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1},
       "corrupt GIF file (bad screen descriptor)"},
      {"separator after 100 bytes", small_file(far_separator),
       "corrupt GIF file (no image separator)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GifResult r = load_gif_bytes(c.bytes);
    EXPECT_FALSE(r.ok);
    // Exactly one message: the reader stops at the first failure and never announces
    // decompression.
    EXPECT_EQ(r.messages, Messages{c.message});
    EXPECT_EQ(r.width, -7) << "no image descriptor was read";
  }
}

TEST_F(GifReader, MissingFileIsNotAGifFile) {
  const GifResult r = load_gif_file(temp.file("nothing-here.gif"));
  EXPECT_FALSE(r.ok);
  // A file that cannot be opened gives the same message as one with a wrong signature.
  EXPECT_EQ(r.messages, Messages{"not a GIF file (GIF87a)"});
}

TEST_F(GifReader, NoColourTableWarnsAndLeavesThePaletteAlone) {
  GifLayout layout = small_layout();
  layout.color_table = false;
  Bytes palette(768);
  // The bytes count from 0 to 255 three times over, so a palette that was overwritten or shifted
  // would differ.
  std::iota(palette.begin(), palette.end(), 0);
  const GifResult r = load_gif_bytes(small_file(layout), 1, palette);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels, checker(3, 2, 4));
  EXPECT_EQ(r.palette, palette);
  const Messages expected = {"  warning!  no colortable in this file.  Winging it.",
                             "Decompressing...", "done."};
  EXPECT_EQ(r.messages, expected);
}

TEST_F(GifReader, ExtensionBlocksBeforeTheImageAreSkipped) {
  GifLayout layout = small_layout();
  layout.version = "89a";
  // A graphic control extension and a comment: 99 bytes, none of them 44.
  layout.before_image = {0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x21, 0xFE, 86};
  // Letters lie between 97 and 122, so none can be mistaken for the separator, 44.
  for (int i = 0; i < 86; ++i) layout.before_image.push_back('a' + i % 26);
  layout.before_image.push_back(0);
  // That is 11 + 86 + 1 bytes, which makes the separator the 99th and still within reach. Two more
  // zeros below push it out.
  ASSERT_EQ(layout.before_image.size(), 98u);
  const GifResult r = load_gif_bytes(small_file(layout));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels, checker(3, 2, 4));
  layout.before_image.push_back(0);
  layout.before_image.push_back(0);  // the separator is now the 101st byte
  EXPECT_FALSE(load_gif_bytes(small_file(layout)).ok);
}

TEST_F(GifReader, InterlacedRowsLandInPlace) {
  // Every row holds its own number, so a row stored in the wrong place shows.
  for (int height : {1, 2, 3, 4, 5, 8, 9, 10, 17}) {
    // The passes start at rows 0, 4, 2 and 1, so heights up to 4 leave the second pass empty and
    // shorter ones leave others empty too. Height 9 is the first where the opening pass has a
    // second row, row 8.
    SCOPED_TRACE(height);
    GifLayout layout;
    layout.width = 3;
    layout.height = height;
    // Five bits give 32 values, enough for row numbers up to 16.
    layout.bits = 5;
    layout.interlaced = true;
    Bytes pixels;
    // The rows are given in picture order; putting them into interlaced order is left to the
    // encoder.
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), 3, static_cast<uint8_t>(y));
    const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pixels, pixels);
    const Messages expected = {"Interlaced image", "Decompressing...", "done."};
    EXPECT_EQ(r.messages, expected);
  }
}

TEST_F(GifReader, InterlacedRowOrder) {
  // Data for k rows only: exactly the first k rows of the interlace order are filled.
  struct Case {
    int height;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {{10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}, {3, {0, 2, 1}}, {1, {0}}};
  for (const auto& c : cases) {
    for (int k = 1; k <= c.height; ++k) {
      SCOPED_TRACE(testing::Message() << c.height << " rows, " << k << " given");
      GifLayout layout;
      layout.width = 2;
      layout.height = c.height;
      layout.bits = 1;
      layout.interlaced = true;
      // This stream is written in file order without any rearranging, so which rows it fills
      // depends on the reader alone.
      const Bytes stream(static_cast<size_t>(2 * k), 1);
      const GifResult r =
          load_gif_bytes(gif_writer::make_file(layout, gif_writer::lzw_encode(stream, 2)));
      // Data that end before the image is full are no failure; the rows not reached stay 0.
      ASSERT_TRUE(r.ok);
      Bytes expected(static_cast<size_t>(2 * c.height), 0);
      // With 10 rows and k = 3, rows 0, 8 and 4 are filled, which are pixels 0 and 1, 16 and 17,
      // and 8 and 9.
      for (int i = 0; i < k; ++i) expected[2 * c.order[i]] = expected[2 * c.order[i] + 1] = 1;
      EXPECT_EQ(r.pixels, expected);
    }
  }
}

TEST_F(GifReader, StreamWithoutLeadingClearCodeNumbersItsStringsOneHigher) {
  // The encoder's codes for 1 1 1 1 without a clear: 1, 6 (= 1 1), 1, end. The reader's first
  // code already adds string 6 = (0, 1), so 6 reads as 0 1; its second adds string 7, which
  // widens the codes one code earlier than the encoder expects (here written as read).
  GifLayout layout = small_layout();
  layout.width = 4;
  layout.height = 1;
  const Bytes lzw = gif_writer::pack_codes({{1, 3}, {6, 3}, {1, 4}, {5, 4}});
  const GifResult r = load_gif_bytes(gif_writer::make_file(layout, lzw));
  ASSERT_TRUE(r.ok);
  // Code 1 gives 1, code 6 gives 0 1, and the last 1 gives 1.
  EXPECT_EQ(r.pixels, (Bytes{1, 0, 1, 1}));
}

TEST_F(GifReader, CodesBelowTheColourCountAreSinglePixels) {
  // 3 bits per pixel, minimum code size 2: codes 6 and 7 are strings to the encoder but single
  // pixels to the reader. The encoder's codes for 0 1 0 1 0 1: clear, 0, 1, 6, 6, end.
  GifLayout layout;
  layout.width = 6;
  layout.height = 1;
  layout.bits = 3;
  layout.minimum_code_size = 2;
  const Bytes lzw = gif_writer::lzw_encode({0, 1, 0, 1, 0, 1}, 2);
  // Pins down the encoder's output first, so the odd pixels below can only be due to how the
  // reader takes the codes.
  EXPECT_EQ(lzw, gif_writer::pack_codes({{4, 3}, {0, 3}, {1, 3}, {6, 3}, {6, 4}, {5, 4}}));
  const GifResult r = load_gif_bytes(gif_writer::make_file(layout, lzw));
  ASSERT_TRUE(r.ok);
  // Codes 0 and 1 give themselves and each 6 gives a single pixel 6, where the encoder meant 0 1.
  // That makes four pixels, and the last two of the row stay 0.
  EXPECT_EQ(r.pixels, (Bytes{0, 1, 6, 6, 0, 0}));
}

TEST_F(GifReader, TwoColourFilesDecodeInFullWithCodeSizesTwoAndOne) {
  GifLayout layout;
  layout.width = 40;
  layout.height = 30;
  layout.bits = 1;
  const Bytes pixels = checker(40, 30, 2);
  const GifResult two = load_gif_bytes(gif_writer::encode(layout, pixels));
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(two.pixels, pixels);
  // Code size 1: clear 2, end 3, codes of 2 bits until the first string (4) has been added.
  layout.width = 4;
  layout.height = 1;
  layout.minimum_code_size = 1;
  const Bytes lzw = gif_writer::pack_codes({{2, 2}, {1, 2}, {0, 2}, {4, 3}, {3, 3}});
  const GifResult one = load_gif_bytes(gif_writer::make_file(layout, lzw));
  ASSERT_TRUE(one.ok);
  // After the clear, codes 1 and 0 give themselves and define string 4 as 1 0, which the next code
  // repeats. End code 3 is then already 3 bits wide.
  EXPECT_EQ(one.pixels, (Bytes{1, 0, 1, 0}));
}

TEST_F(GifReader, FullTableKeepsDecodingWithoutAClearCode) {
  GifLayout layout;
  layout.width = 300;
  layout.height = 200;
  layout.bits = 8;
  Bytes pixels(300 * 200);
  uint32_t s = 12345;
  // The unsigned product wraps around, which is well defined, and the top byte is taken because
  // the low bits of such a generator repeat quickly. Noise compresses badly, so 60000 pixels need
  // far more codes than the table can hold.
  for (auto& p : pixels) p = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
  gif_writer::LzwOptions options;
  // The encoder then goes on with the full table at 12-bit codes, and the reader must stop adding
  // strings without losing its place.
  options.clear_when_full = false;
  const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels, options));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels, pixels);
}

TEST_F(GifReader, LongRunsOfAFlatPictureFitTheStringStack) {
  GifLayout layout;
  // 3000 x 3000 fills the table, whose last strings are over 4000 pixels long, and then goes
  // on with them.
  layout.width = 3000;
  layout.height = 3000;
  layout.bits = 2;
  // In a flat picture each new string is one pixel longer than the last. String 6 is two pixels
  // long, so 4095 is 4091 long, and reaching it takes about 8.37 million pixels. The 9 million
  // here leave room to use the longest strings afterwards.
  const Bytes pixels(3000 * 3000, 3);
  gif_writer::LzwOptions options;
  options.clear_when_full = false;
  const GifResult r = load_gif_bytes(gif_writer::encode(layout, pixels, options));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels, pixels);
}

TEST_F(GifReader, CyclicStringFailsWithOutCountKeepingTheSizes) {
  // Undefined code 7 twice makes string 7 its own prefix; the third 7 never ends.
  GifLayout layout = small_layout();
  // The two first codes add strings 6 and 7, which is why the third is 4 bits wide. The end code
  // is never reached.
  const Bytes lzw = gif_writer::pack_codes({{7, 3}, {7, 3}, {7, 4}, {5, 4}});
  const GifResult r = load_gif_bytes(gif_writer::make_file(layout, lzw));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, (Messages{"Decompressing...", "Corrupt GIF file (OutCount)!"}));
  // The sizes were stored before decoding began, so a failure in the data does not take them back.
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 2);
}

TEST_F(GifReader, VerboseZeroWritesAndPresentsNothing) {
  GifLayout layout = small_layout();
  layout.color_table = false;
  layout.interlaced = true;
  GifLayout aspect = small_layout();
  aspect.reserved = 1;
  // Between them these reach the warning, the interlace note, success, both early header failures
  // and a failure during decoding, so each would normally print something.
  const std::vector<Bytes> files = {
      small_file(layout),
      small_file(aspect),
      {'G'},
      gif_writer::make_file(small_layout(),
                            gif_writer::pack_codes({{7, 3}, {7, 3}, {7, 4}, {5, 4}}))};
  for (const auto& bytes : files) {
    const GifResult quiet = load_gif_bytes(bytes, 0);
    EXPECT_EQ(quiet.presents, 0);
    EXPECT_FALSE(quiet.screen_changed);
    EXPECT_TRUE(quiet.messages.empty());
    const GifResult loud = load_gif_bytes(bytes, 1);
    // Silence must not alter the outcome: the same file succeeds or fails alike either way.
    EXPECT_EQ(quiet.ok, loud.ok);
    // With messages on, every message is presented once, and nothing else presents the screen.
    EXPECT_EQ(loud.presents, static_cast<int>(loud.messages.size()));
    EXPECT_TRUE(loud.screen_changed);
  }
}

TEST_F(GifReader, SizeZeroIsRefused) {
  // One dimension is zero at a time, so neither check can hide behind the other.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
    GifLayout layout = small_layout();
    layout.width = w;
    layout.height = h;
    const GifResult r =
        load_gif_bytes(gif_writer::make_file(layout, gif_writer::lzw_encode({1, 2}, 2)));
    EXPECT_FALSE(r.ok);
    // The image data themselves are well formed, so the zero size alone leads to this message, and
    // decompression is never announced.
    EXPECT_EQ(r.messages, Messages{"corrupt GIF file (unblock)"});
    // The descriptor had been read by then, so the zero is reported and not the -7 from before the
    // load.
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
  }
}

}  // namespace
