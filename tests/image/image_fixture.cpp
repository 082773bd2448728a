// The readers' test fixture. Console lines are observed through the console's echo on
// standard error, one line per console_write.
#include "tests/image/image_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "backend/memory/memory_backend.h"
#include "image/wall_image.h"
#include "tests/support/reset_list.h"
#include "zorv/zorv.h"

namespace image_testing {

// Gives each test a started memory backend and a temporary folder, and turns a load_gif call into
// a GifResult. load_gif_bytes writes the bytes to a file and passes its path to load_gif_file,
// which records the screen buffers and present count, runs the reader with standard error
// captured, then compares. The backend must be running by then, because the snapshot reads its
// buffers.
TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp there: a fresh name in the temporary folder, taken when it can be made.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned n = GetCurrentProcessId() * 1000u;; ++n) {
    const std::filesystem::path dir = base / ("korvath-image-" + std::to_string(n));
    std::error_code error;
    // An existing folder gives false with no error, so the loop tries the next number; a real
    // error ends it.
    if (std::filesystem::create_directory(dir, error)) {
      path_ = dir.string();
      break;
    }
    if (error) throw std::runtime_error("cannot make a temporary folder");
  }
#else
  // mkdtemp replaces the X's in place, so this must be a writable array and not a string literal.
  char pattern[] = "/tmp/korvath-image-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
#endif
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Bytes screen_snapshot() {
  Bytes both;
  const auto size = static_cast<size_t>(work_screen.buffer_size);
  both.insert(both.end(), memory_drawing_buffer(), memory_drawing_buffer() + size);
  both.insert(both.end(), memory_shown_buffer(), memory_shown_buffer() + size);
  return both;
}

}  // namespace

std::vector<std::string> console_lines_during(void (*fn)(void*), void* context) {
  // Flushed before the capture so earlier output stays out of it, and again after fn so its last
  // lines get in.
  std::fflush(stderr);
  testing::internal::CaptureStderr();
  fn(context);
  std::fflush(stderr);
  return split_lines(testing::internal::GetCapturedStderr());
}

void ImageTest::SetUp() {
  reset_for_test();
  memory_backend_start(memory_layout_windowed());
}

void ImageTest::TearDown() { memory_backend_stop(); }

GifResult ImageTest::load_gif_bytes(const Bytes& bytes, int verbose, Bytes palette_fill) {
  const std::string path = temp.file("image.gif");
  // The failure is recorded without ending the call, so the reader still runs and a result is
  // returned.
  if (!gif_writer::write_file(path, bytes)) ADD_FAILURE() << "cannot write " << path;
  return load_gif_file(path, verbose, std::move(palette_fill));
}

GifResult ImageTest::load_gif_file(const std::string& path, int verbose, Bytes palette_fill) {
  GifResult result;
  // The 0xA5 fill makes palette bytes the reader left alone recognisable. The resize below ensures
  // 768 bytes even for a shorter fill.
  result.palette = palette_fill.empty() ? Bytes(768, 0xA5) : std::move(palette_fill);
  result.palette.resize(768);
  const Bytes before = screen_snapshot();
  const int presents_before = memory_present_count();

  // A lambda without captures converts to the plain function pointer, so everything it needs
  // travels through this struct.
  struct Call {
    const char* name;
    int verbose;
    GifResult* result;
    unsigned char* pixels;
  } call{path.c_str(), verbose, &result, nullptr};
  result.messages = console_lines_during(
      [](void* context) {
        auto* c = static_cast<Call*>(context);
        c->pixels = load_gif(c->name, c->result->palette.data(), &c->result->width,
                             &c->result->height, c->verbose);
      },
      &call);

  result.presents = memory_present_count() - presents_before;
  result.screen_changed = screen_snapshot() != before;
  if (call.pixels != nullptr) {
    result.ok = true;
    const size_t count = static_cast<size_t>(result.width) * static_cast<size_t>(result.height);
    result.pixels.assign(call.pixels, call.pixels + count);
    // The pixels are the caller's to release, which is done once they are copied.
    heap_release(&call.pixels);
  }
  return result;
}

}  // namespace image_testing
