// The GIF in the browser: the frames go to the page, whose encoder (record.js, with omggif)
// writes them (see gif.h). The page keeps the file and offers it to save.
#include <emscripten.h>

#include "platform/standin/output/gif/gif.h"

// clang-format off
EM_JS(int, page_gif_begin, (const char* name, int width, int height, const char* comment), {
  const gif = Module.korvath && Module.korvath.gif;
  if (!gif) return 0;
  try { gif.begin(UTF8ToString(name), width, height, UTF8ToString(comment)); return 1; }
  catch (e) { console.warn('GIF: ' + e); return 0; }
});

// The pointers arrive as byte addresses in the program's memory. Returns 1, or 0 when the page's
// encoder threw, so no JavaScript exception reaches the C++ side.
EM_JS(int, page_gif_image, (int x, int y, int width, int height, const uint8_t* indices,
                            const uint32_t* table, int delay), {
  try {
    // The indices are a view of the caller's buffer, good only during this call, while the table
    // is a copy. HEAPU32 counts in 4-byte words, hence the shift: address 4096 gives words 1024 to
    // 1279.
    Module.korvath.gif.image(x, y, width, height, HEAPU8.subarray(indices, indices + width * height),
                             table ? HEAPU32.slice(table >> 2, (table >> 2) + 256) : null, delay);
    return 1;
  } catch (e) { console.warn('GIF: ' + e); return 0; }
});

EM_JS(int, page_gif_end, (const uint32_t* table), {
  try { Module.korvath.gif.end(HEAPU32.slice(table >> 2, (table >> 2) + 256)); return 1; }
  catch (e) { console.warn('GIF: ' + e); return 0; }
});

// Looks for the encoder first, since abandon also follows a begin that failed because there was
// none.
EM_JS(void, page_gif_abandon, (), {
  const gif = Module.korvath && Module.korvath.gif;
  if (gif) gif.abandon();
});
// clang-format on

namespace stand_in {

namespace {

// Keeps only the name; the GIF's state is in the page. A failed call sets the error and returns
// false, and GifAnimation::fail then calls abandon.
class PageGifSink final : public GifSink {
 public:
  explicit PageGifSink(std::string name) : name_(std::move(name)) {}

  bool begin(int width, int height, const std::string& comment) override {
    if (page_gif_begin(name_.c_str(), width, height, comment.c_str())) return true;
    error = "the page has no GIF encoder";
    return false;
  }
  bool image(const GifImage& image) override {
    // A null table tells the page to use the global one, whose colours come only with end.
    if (page_gif_image(image.x, image.y, image.width, image.height, image.indices.data(),
                       image.local_table ? image.table : nullptr, image.delay_cs))
      return true;
    error = "the page's encoder refused a frame";
    return false;
  }
  bool end(const uint32_t global_table[256]) override {
    if (page_gif_end(global_table)) return true;
    error = "the page's encoder could not finish";
    return false;
  }
  void abandon() override { page_gif_abandon(); }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<GifSink> make_page_gif_sink(const std::string& name) {
  return std::make_unique<PageGifSink>(name);
}

}  // namespace stand_in
