// libFuzzer target: the GIF reader against the plain decoder of the tests on the same bytes.
// Every difference in the result, the messages, the width and height written, the palette or
// the pixels stops the run (the input is kept as a crash).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/gif_image_size.h"
#include "image/wall_image.h"
#include "tests/image/plain_gif_decoder.h"
#include "zorv/testing.h"
#include "zorv/zorv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (too_many_pixels(data, size, MAX_WALL_IMAGE_PIXELS)) return -1;
  start_fuzz_display();
  // The console never scrolls.
  reset_pen_state();
  reset_text_state();
  const char* path = fuzz_input_path();
  if (!write_fuzz_input(data, size)) return 0;
  const std::vector<uint8_t> palette_before(768, 0xA5);

  plain_gif::Result fast;
  fast.palette = palette_before;
  // The reader's messages, from the console's echo, caught in memory: the echo goes to the C
  // library's stderr, pointed elsewhere for the call (the sanitizers and libFuzzer write to
  // the process's standard error all the same).
  char* echo = nullptr;
  size_t echo_size = 0;
  std::FILE* caught = open_memstream(&echo, &echo_size);
  if (caught == nullptr) std::abort();
  std::FILE* const real_stderr = stderr;
  stderr = caught;
  unsigned char* pixels = load_gif(path, fast.palette.data(), &fast.width, &fast.height, 1);
  stderr = real_stderr;
  std::fclose(caught);
  // One message a line.
  const std::string text(echo, echo_size);
  std::free(echo);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    fast.messages.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (pixels != nullptr) {
    fast.ok = true;
    fast.pixels.assign(pixels, pixels + static_cast<size_t>(fast.width) * fast.height);
  }
  heap_release(&pixels);

  const plain_gif::Result plain =
      plain_gif::decode(std::vector<uint8_t>(data, data + size), palette_before);
  const std::string difference = plain_gif::difference(plain, fast);
  if (!difference.empty()) {
    std::fprintf(stderr, "the reader differs from the plain decoder: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
