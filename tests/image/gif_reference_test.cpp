// The GIF reader against files from other encoders (ImageMagick's convert, gifsicle, Pillow),
// each decoded by giflib as the reference: the same size, palette and pixels.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/image/gif_writer.h"
#include "tests/image/image_fixture.h"

namespace {

using gif_writer::Bytes;
using image_testing::GifResult;

// What giflib makes of the first image in a file. ok stays false when the file cannot be opened or
// read, or holds no image, and the other fields then keep their defaults.
struct Reference {
  bool ok = false;
  int width = 0;
  int height = 0;
  Bytes pixels;
  Bytes palette;  // the global colour table
  // Set when the first image carries its own colour table. That table would overrule the global
  // one, so the test refuses such a file instead of comparing the wrong palette.
  bool local_table = false;
};

// Opens the file, lets giflib read all of it into memory and copies out the first image. Pixels
// are colour indices, one byte each, in rows from top to bottom even for an interlaced file,
// because DGifSlurp puts the rows back in order.
Reference decode_with_giflib(const std::string& path) {
  Reference r;
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (file == nullptr) return r;
  // A failed read falls through to the close below with ok still false, so the handle is released
  // on both paths.
  if (DGifSlurp(file) == GIF_OK && file->ImageCount >= 1) {
    const SavedImage& image = file->SavedImages[0];
    r.ok = true;
    r.width = image.ImageDesc.Width;
    r.height = image.ImageDesc.Height;
    // Copied, not referenced, since the raster belongs to giflib. The cast comes first so that the
    // product is computed in size_t and not in int.
    r.pixels.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(r.width) * r.height);
    r.local_table = image.ImageDesc.ColorMap != nullptr;
    if (file->SColorMap != nullptr) {
      for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
        const GifColorType& c = file->SColorMap->Colors[i];
        r.palette.insert(r.palette.end(), {c.Red, c.Green, c.Blue});
      }
    }
  }
  // Frees the saved images and the colour map, so everything taken from them must have been copied
  // by now.
  DGifCloseFile(file, &error);
  return r;
}

// Pillow is looked for in the first python3 that has it.
constexpr const char* kFindPython =
    "PY=; for p in python3 /usr/bin/python3; do "
    "if $p -c 'import PIL' 2>/dev/null; then PY=$p; break; fi; done; ";

// One file to make and compare. The script runs under sh after a cd into the test's temporary
// directory, so intermediate files such as src.gif land there too.
struct Case {
  std::string name;
  std::string tool;    // "convert", "gifsicle" or "pillow"
  std::string script;  // writes $OUT, in the case's directory
};

// GoogleTest finds this by argument lookup and prints the case by its name instead of dumping the
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// +dither switches dithering off in ImageMagick, and -colors is an upper limit: a 1x1 image cannot
// use two colours. The GIF87: or GIF: prefix picks the format.
std::string im_noise(int w, int h, int colors, bool interlaced, bool v87) {
  return "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
         " xc: +noise Random -colors " + std::to_string(colors) + " +dither -interlace " +
         (interlaced ? "GIF" : "none") + " " + (v87 ? "GIF87:" : "GIF:") + "$OUT";
}

// The seed comes from the arguments, so a case draws the same values on each run: 40x30 at 1 bit
// gives 1240 + 210 + 1 = 1451. The image starts filled with the last palette index, and a flat one
// keeps that fill. The quoted 'EOF' stops the shell from expanding anything in the Python text,
// which is why it takes the path from the environment.
std::string pillow(int w, int h, int bits, bool flat, bool interlaced) {
  const int colors = 1 << bits;
  return std::string(kFindPython) +
         "$PY - <<'EOF'\n"
         "import os, random\n"
         "from PIL import Image\n"
         "random.seed(" +
         std::to_string(w * 31 + h * 7 + bits) +
         ")\n"
         "im = Image.new('P', (" +
         std::to_string(w) + ", " + std::to_string(h) + "), " + std::to_string(colors - 1) +
         ")\n"
         "im.putpalette([random.randrange(256) for _ in range(" +
         std::to_string(3 * colors) + ")])\n" +
         (flat ? ""
               : "im.putdata([random.randrange(" + std::to_string(colors) + ") for _ in range(" +
                     std::to_string(w * h) + ")])\n") +
         "im.save(os.environ['OUT'], interlace=" + (interlaced ? "True" : "False") +
         ")\n"
         "EOF\n";
}

// Builds the parameter list when the tests are registered, before any tool is looked for. The
// names become test names, so they must be unique and made of letters, digits and underscores.
std::vector<Case> cases() {
  std::vector<Case> list;
  struct Noise {
    int w, h, colors;
    bool interlaced, v87;
  };
  // The sizes include a single pixel, a single row and a single column. The interlaced 255x3 image
  // is too low for the second pass, which starts at row 4 and so has no rows.
  for (const Noise n : {Noise{1, 1, 2, false, true}, Noise{3, 7, 4, true, false},
                        Noise{17, 5, 8, false, true}, Noise{64, 64, 16, true, true},
                        Noise{100, 37, 32, false, false}, Noise{255, 3, 64, true, false},
                        Noise{333, 211, 128, false, true}, Noise{640, 400, 256, true, false},
                        Noise{640, 400, 256, false, true}, Noise{31, 200, 3, false, false},
                        Noise{1, 300, 5, true, true}, Noise{300, 1, 200, false, false}}) {
    list.push_back({"convert_noise_" + std::to_string(n.w) + "x" + std::to_string(n.h) + "_" +
                        std::to_string(n.colors) + (n.interlaced ? "_interlaced" : "") +
                        (n.v87 ? "_87a" : "_89a"),
                    "convert", im_noise(n.w, n.h, n.colors, n.interlaced, n.v87)});
  }
  // One colour over 4,194,304 pixels makes for very long strings: an encoder that lengthens its
  // string by one pixel per code needs about 2,896 codes, the last strings being nearly that many
  // pixels long.
  list.push_back(
      {"convert_flat_2048", "convert", "convert -size 2048x2048 xc:'#336699' GIF87:$OUT"});
  list.push_back({"convert_bands_2048", "convert",
                  "convert -size 2048x2048 gradient:red-blue -colors 16 +dither $OUT"});
  list.push_back({"convert_flat_300_interlaced", "convert",
                  "convert -size 300x300 xc:'#c08040' -interlace GIF $OUT"});

  const std::string source =
      "convert -size 640x400 xc: +noise Random -colors 256 +dither src.gif && ";
  list.push_back(
      {"gifsicle_O3_noise_640x400", "gifsicle", source + "gifsicle -O3 src.gif -o $OUT"});
  list.push_back({"gifsicle_O3_noise_interlaced", "gifsicle",
                  "convert -size 333x211 xc: +noise Random -colors 100 +dither src.gif && "
                  "gifsicle -O3 --interlace src.gif -o $OUT"});
  list.push_back({"gifsicle_O3_small", "gifsicle",
                  "convert -size 17x5 xc: +noise Random -colors 8 +dither src.gif && "
                  "gifsicle -O3 src.gif -o $OUT"});
  list.push_back({"gifsicle_O3_flat_2048", "gifsicle",
                  "convert -size 2048x2048 xc:'#336699' src.gif && gifsicle -O3 src.gif -o $OUT"});
  list.push_back({"gifsicle_O3_bands_2048", "gifsicle",
                  "convert -size 2048x2048 gradient:red-blue -colors 16 +dither src.gif && "
                  "gifsicle -O3 src.gif -o $OUT"});
  list.push_back(
      {"gifsicle_plain_noise", "gifsicle", source + "gifsicle --no-interlace src.gif -o $OUT"});

  struct Pil {
    int w, h, bits;
    bool flat, interlaced;
  };
  // The noise images go through every depth from 1 to 8 bits; the flat ones add long strings at 1,
  // 3 and 8 bits.
  for (const Pil p :
       {Pil{1, 1, 1, false, false}, Pil{40, 30, 1, false, true}, Pil{50, 30, 2, false, false},
        Pil{77, 19, 3, false, true}, Pil{16, 16, 4, false, false}, Pil{129, 65, 5, false, true},
        Pil{200, 100, 6, false, false}, Pil{99, 201, 7, false, true},
        Pil{256, 256, 8, false, false}, Pil{640, 400, 8, false, true},
        Pil{500, 500, 3, true, false}, Pil{2048, 2048, 1, true, false},
        Pil{2048, 2048, 8, true, true}}) {
    list.push_back({"pillow_" + std::string(p.flat ? "flat_" : "noise_") + std::to_string(p.w) +
                        "x" + std::to_string(p.h) + "_" + std::to_string(p.bits) + "bit" +
                        (p.interlaced ? "_interlaced" : ""),
                    "pillow", pillow(p.w, p.h, p.bits, p.flat, p.interlaced)});
  }
  return list;
}

// Judges by the exit status of a shell command. For Pillow the search leaves PY empty when no
// python3 can import PIL, and test -n then fails.
bool tool_available(const std::string& tool) {
  if (tool == "pillow") {
    return std::system((std::string(kFindPython) + "test -n \"$PY\"").c_str()) == 0;
  }
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class GifAgainstGiflib : public image_testing::ImageTest,
                         public ::testing::WithParamInterface<Case> {};

TEST_P(GifAgainstGiflib, SameImage) {
  const Case& c = GetParam();
  // Checked in the test body and not while the list is built, so a missing tool shows up as a
  // skipped test.
  if (!tool_available(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
  const std::string out = temp.file("out.gif");
  {
    // The inner scope closes the stream, and so flushes the script to disk, before sh reads it.
    std::ofstream script(temp.file("make.sh"));
    // With set -e a failing command ends the script with a nonzero status, which the assertion
    // below reports. OUT is exported because the Python code reads it from its environment.
    script << "set -e\ncd '" << temp.path() << "'\nOUT='" << out << "'\nexport OUT\n"
           << c.script << "\n";
  }
  ASSERT_EQ(std::system(("sh '" + temp.file("make.sh") + "'").c_str()), 0) << c.script;

  const Reference ref = decode_with_giflib(out);
  ASSERT_TRUE(ref.ok) << "giflib cannot read the file";
  ASSERT_FALSE(ref.local_table) << "the encoder wrote a local colour table";
  ASSERT_FALSE(ref.palette.empty()) << "the encoder wrote no global colour table";

  const GifResult ours = load_gif_file(out);
  ASSERT_TRUE(ours.ok);
  EXPECT_EQ(ours.messages.back(), "done.");
  EXPECT_EQ(ours.width, ref.width);
  EXPECT_EQ(ours.height, ref.height);
  // Only as many bytes as giflib's table holds are compared: a table of 4 colours gives 12. Our
  // palette has to be at least that long.
  EXPECT_EQ(
      Bytes(ours.palette.begin(), ours.palette.begin() + static_cast<long>(ref.palette.size())),
      ref.palette);
  // Must stop the test on a mismatch, since the loop below indexes both vectors up to the one
  // size.
  ASSERT_EQ(ours.pixels.size(), ref.pixels.size());
  // Reports a position instead of two whole vectors. In an image 640 wide, 700 means row 1, column
  // 60.
  size_t first_difference = 0;
  while (first_difference < ref.pixels.size() &&
         ours.pixels[first_difference] == ref.pixels[first_difference])
    ++first_difference;
  EXPECT_EQ(first_difference, ref.pixels.size()) << "first differing pixel";
}

// Our own writer, which the other tests use, read by giflib: what it writes is what it was given.
TEST(OwnWriterAgainstGiflib, WritesWhatGiflibReadsBack) {
  image_testing::TempDir temp;
  struct Variant {
    int width, height, bits;
    bool interlaced, clear_when_full;
  };
  // The variants without clear_when_full have enough noise to fill the code table, so giflib also
  // has to read on with a full table.
  for (const Variant v : {Variant{4, 4, 1, false, true}, Variant{37, 23, 3, true, true},
                          Variant{300, 200, 8, false, false}, Variant{301, 199, 8, true, true},
                          Variant{1000, 1000, 2, false, false}}) {
    SCOPED_TRACE(testing::Message() << v.width << "x" << v.height << " " << v.bits);
    gif_writer::GifLayout layout;
    layout.width = v.width;
    layout.height = v.height;
    layout.bits = v.bits;
    layout.interlaced = v.interlaced;
    Bytes pixels(static_cast<size_t>(v.width) * v.height);
    uint32_t s = 99;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // The arithmetic wraps modulo 2^32. The noise takes the top byte because the low bits of
      // such a generator repeat after short periods; the modulo then keeps each value inside the
      // colour table. In the second half the value changes only every 5000 pixels, so images
      // smaller than that hold a single value there.
      s = s * 1103515245u + 12345u;
      // Noise in the first half, long runs in the second.
      pixels[i] =
          static_cast<uint8_t>((i < pixels.size() / 2 ? s >> 24 : i / 5000) % (1u << v.bits));
    }
    gif_writer::LzwOptions options;
    options.clear_when_full = v.clear_when_full;
    const std::string path = temp.file("own.gif");
    ASSERT_TRUE(gif_writer::write_file(path, gif_writer::encode(layout, pixels, options)));
    const Reference ref = decode_with_giflib(path);
    ASSERT_TRUE(ref.ok);
    // Holds for the interlaced variants too: encode reorders the rows and giflib restores them.
    EXPECT_EQ(ref.pixels, pixels);
  }
}

// The last argument names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(Encoders, GifAgainstGiflib, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
