// giflib's encoder into a file that takes its name only when complete (see gif.h).
#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/standin/output/gif/gif.h"
#include "platform/standin/output/output_file.h"

namespace stand_in {

namespace {

// The global table follows the header (6 bytes) and the screen descriptor (7).
constexpr long global_table_offset = 13;

// The caller owns the map and frees it with GifFreeMapObject; it is null when giflib finds no
// memory. The casts keep the low byte of each shift, so 0x123456 becomes 0x12, 0x34, 0x56.
ColorMapObject* make_map(const uint32_t colours[256]) {
  GifColorType entries[256];
  for (int i = 0; i < 256; ++i)
    entries[i] = {static_cast<GifByteType>(colours[i] >> 16),
                  static_cast<GifByteType>(colours[i] >> 8), static_cast<GifByteType>(colours[i])};
  return GifMakeMapObject(256, entries);
}

// The calls go begin, image for each frame, end; image and end use gif_ without a check, so they
// may come only after a begin that succeeded. Failures inside giflib pass through giflib_failed,
// which sets the error and drops the file.
class FileGifSink final : public GifSink {
 public:
  ~FileGifSink() override { abandon(); }

  // The file is made at once, so that a path that takes none is said at the start.
  bool open(const std::string& path) {
    return file_.open(path, &error, OutputFile::Writes::with_patches);
  }

  bool begin(int width, int height, const std::string& comment) override {
    if (!file_.is_open()) {
      error = "nothing was written";
      return false;
    }
    int code = 0;
    // From here giflib writes through the descriptor, and EGifCloseFile closes it, in end or in
    // abandon.
    gif_ = EGifOpenFileHandle(file_.release_descriptor(), &code);
    if (!gif_) return giflib_failed(code);
    // The loop, comment and delay blocks exist only in GIF89a. The version goes out with the
    // screen descriptor, so it is set before that.
    EGifSetGifVersion(gif_, true);
    // Room for the global table, which is written when the frames have said its colours.
    uint32_t placeholder[256] = {};
    // All 256 entries are written even though they are black: the table's 768 bytes fix where the
    // later blocks start, and end can then overwrite them in place.
    ColorMapObject* map = make_map(placeholder);
    bool ok = map && EGifPutScreenDesc(gif_, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // The code is read out before the call, because giflib_failed closes the handle and clears
    // gif_.
    if (!ok) return giflib_failed(gif_->Error);
    // Played in a loop, as shared walks are.
    const unsigned char loop[3] = {1, 0, 0};
    // In the loop block, 1 is the sub-block's id and the next two bytes are the repeat count, low
    // byte first; 0 repeats without end.
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK)
      return giflib_failed(gif_->Error);
    if (!comment.empty() && EGifPutComment(gif_, comment.c_str()) != GIF_OK)
      return giflib_failed(gif_->Error);
    return true;
  }

  bool image(const GifImage& image) override {
    GraphicsControlBlock control{};
    // The frame stays on the screen under the next one, which holds only the rectangle that
    // changed.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = image.delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image that follows it, so it goes before the
    // descriptor.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
        GIF_OK)
      return giflib_failed(gif_->Error);
    // A null map leaves the image on the global table.
    ColorMapObject* map = image.local_table ? make_map(image.table) : nullptr;
    bool ok = (!image.local_table || map) && EGifPutImageDesc(gif_, image.x, image.y, image.width,
                                                              image.height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    row_.resize(static_cast<size_t>(image.width));
    for (int y = 0; ok && y < image.height; ++y) {
      // EGifPutLine wants a writable row and the image is const, so each row goes through row_.
      std::memcpy(row_.data(),
                  image.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width),
                  row_.size());
      ok = EGifPutLine(gif_, row_.data(), image.width) == GIF_OK;
    }
    return ok || giflib_failed(gif_->Error);
  }

  bool end(const uint32_t global_table[256]) override {
    int code = 0;
    GifFileType* gif = gif_;
    // Cleared before the close, so that abandon on the failure path does not close the same handle
    // twice.
    gif_ = nullptr;
    // Closing writes the trailer and flushes giflib's output, so the table is patched only
    // afterwards.
    if (EGifCloseFile(gif, &code) != GIF_OK) return giflib_failed(code);
    unsigned char table[768];
    for (int i = 0; i < 256; ++i) {
      table[3 * i] = static_cast<uint8_t>(global_table[i] >> 16);
      table[3 * i + 1] = static_cast<uint8_t>(global_table[i] >> 8);
      table[3 * i + 2] = static_cast<uint8_t>(global_table[i]);
    }
    // The table fills bytes 13 to 780 of the file; colour 2, for example, starts at 13 + 6 = 19.
    if (!file_.write_at(global_table_offset, table, sizeof table, &error)) {
      file_.abandon();
      return false;
    }
    return file_.commit(&error);
  }

  void abandon() override {
    if (gif_) {
      int code = 0;
      EGifCloseFile(gif_, &code);
      gif_ = nullptr;
    }
    file_.abandon();
  }

 private:
  bool giflib_failed(int code) {
    // giflib says only that writing failed; the system says why.
    const char* said = GifErrorString(code);
    bool write = code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_DISK_IS_FULL;
    // errno is read before abandon, whose own calls could change it.
    error = write && errno ? std::strerror(errno) : said ? said : "giflib could not write it";
    abandon();
    return false;
  }

  OutputFile file_;
  // Set only between begin and end or abandon; abandon relies on null to know there is nothing to
  // close.
  GifFileType* gif_ = nullptr;
  std::vector<GifPixelType> row_;
};

}  // namespace

std::unique_ptr<GifSink> make_file_gif_sink(const std::string& path, std::string* error) {
  auto sink = std::make_unique<FileGifSink>();
  if (sink->open(path)) return sink;
  *error = sink->error;
  return nullptr;
}

}  // namespace stand_in
