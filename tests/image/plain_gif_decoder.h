// A plain GIF decoder, the reference the GIF reader is judged by: it follows the reader's steps
// one by one, every code through the string stack, and shares nothing with image/gif.cpp. It
// works on the file's bytes and gives what load_gif gives with verbose set: the pixels or none,
// the messages, the palette buffer and the width and height written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plain_gif {

struct Result {
  bool ok = false;
  std::vector<uint8_t> pixels;  // width x height bytes when ok
  int width = -7;               // as written through width out; -7 when never written
  int height = -7;
  std::vector<uint8_t> palette;       // the caller's 768 bytes after the call
  std::vector<std::string> messages;  // in order
};

// Decodes the first image of `file`; `palette` is the caller's buffer before the call.
Result decode(const std::vector<uint8_t>& file, const std::vector<uint8_t>& palette);

// Where `got` differs from `expected` (result, messages, width and height written, palette,
// pixels: the first that differs), or "" when it does not.
std::string difference(const Result& expected, const Result& got);

}  // namespace plain_gif
