// The animated GIF of the pictures the display shows (KORVATH_GIF=FILE, and the web page's
// "Record"): which pictures go in and for how long, which part of each, with which colour
// table (gif_animation.cpp); the encoder that writes the blocks (gif_file.cpp, giflib's, or
// gif_page.cpp, the page's in the browser); and the stand-in's side, the pictures as they
// reach the display (gif_recording.cpp).
//
// Time in the GIF is the simulated display's: picture n (counted from the program's first
// picture, 1) shows from (n - 1) / R seconds to n / R, R being the refresh rate the walk is
// paced at (or was recorded at). A wait of the program takes no time. The GIF shows, every
// 2 hundredths of a second (browsers slow shorter delays down), the picture shown at that
// moment; runs of the same picture become one frame with a longer delay, so the GIF plays at
// the walk's speed (at 60 Hz, 5 pictures in 6 are taken) and its length is the walk's to within
// one tick. Each frame holds only the rectangle that changed since the one before (drawn over
// it); the colours come from one global table as long as every colour a frame uses keeps the
// index it had, else from a table of the frame's own. The GIF is of the size the pictures keep:
// it begins once they have kept one size for half a second (the full-screen program shows its
// window for a few pictures before its display mode), and its comment says with which picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/standin/core/core.h"

namespace stand_in {

// ---- the animation (gif_animation.cpp) ----------------------------------------------------------

constexpr int gif_tick_cs = 2;

// The first tick (of gif_tick_cs) at or after the moment picture n begins.
long gif_first_tick(long picture, int rate_hz);

// One image block of the file.
struct GifImage {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, row 0 first
  bool local_table = false;      // else the global table
  uint32_t table[256] = {};      // the local table's colours, 0xRRGGBB
  int delay_cs = 0;
};

// Where the blocks go. begin writes the header, the screen with room for a global table of
// 256 colours, the loop and the comment; end writes the trailer and the global table in its
// place, and only then does the file take its name. After a false result `error` says why and
// nothing is left behind.
class GifSink {
 public:
  virtual ~GifSink() = default;
  virtual bool begin(int width, int height, const std::string& comment) = 0;
  virtual bool image(const GifImage& image) = 0;
  virtual bool end(const uint32_t global_table[256]) = 0;
  virtual void abandon() = 0;
  std::string error;
};

// giflib's encoder into a file (not in the browser), made at once: null, with the reason in
// *error, when the path takes none.
std::unique_ptr<GifSink> make_file_gif_sink(const std::string& path, std::string* error);
// The page's encoder (in the browser only); the name is the one the page offers to save as.
std::unique_ptr<GifSink> make_page_gif_sink(const std::string& name);

class GifAnimation {
 public:
  // rate_hz: the pictures' rate; first_picture: the number of the first picture given. The
  // file's comment is `maker`, then where the GIF begins and its rate ("...: pictures from N
  // at R Hz"). The file begins once the pictures have kept their size for a while: the
  // pictures of another size before are left out, and the GIF begins after them.
  GifAnimation(std::unique_ptr<GifSink> sink, int rate_hz, long first_picture, std::string maker);

  // Picture number n, as palette indices with the colours they show, or as colours
  // (0xRRGGBB). Numbers go up by one from first_picture. False once the sink failed.
  bool add_indexed(long n, int width, int height, const uint8_t* indices,
                   const uint32_t palette[256]);
  bool add_colours(long n, int width, int height, const uint32_t* rgb);
  // The last picture, the trailer, the file. False (with error()) when it could not be written.
  bool finish();
  const std::string& error() const;

  // What was saved, for the note: frames written, and the pixels they would have had whole.
  struct Figures {
    long pictures = 0, frames = 0, merged = 0;
    long long pixels_written = 0, pixels_whole = 0;
    long local_tables = 0;
  };
  const Figures& figures() const { return figures_; }

 private:
  struct Shown {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    uint32_t palette[256] = {};
    std::vector<uint32_t> rgb;
  };
  static Shown sized(int width, int height);
  bool take(long n, Shown&& picture);
  bool begin_file();
  bool deliver(GifImage&& image);
  bool show_for(Shown&& picture, long ticks);
  bool emit(const Shown& picture, long ticks);
  bool fail();

  std::unique_ptr<GifSink> sink_;
  int rate_hz_;
  long first_picture_;
  std::string maker_;
  bool begun_ = false, failed_ = false, finished_ = false;
  // Before the file begins: the pictures' size, how many kept it, the frames made meanwhile.
  int size_width_ = 0, size_height_ = 0;
  long same_size_ = 0;
  std::vector<GifImage> waiting_;
  int width_ = 0, height_ = 0;
  // The latest picture (its ticks are known once the next comes) and the frame being held
  // (its delay grows while the same picture comes again).
  bool have_latest_ = false, have_held_ = false;
  long latest_number_ = 0;
  Shown latest_, held_;
  long held_ticks_ = 0;
  // What the GIF shows after the frames written so far.
  std::vector<uint32_t> canvas_;
  // The global table: which entries frames have used, and their colours.
  bool global_used_[256] = {};
  uint32_t global_[256] = {};
  // Colours to indices for pictures given as colours: the same index for a colour as long as
  // there is room.
  std::unordered_map<uint32_t, int> colour_index_;
  uint32_t colour_table_[256] = {};
  bool told_too_many_colours_ = false;
  Figures figures_;
};

// ---- the stand-in's GIF (gif_recording.cpp) -----------------------------------------------------

// Starts the GIF of the pictures from the next one on (a file, or in the browser the page's);
// one line on standard error when it cannot, and the walk goes on.
void start_gif(const std::string& path);
bool gif_running();
// A picture reached the display.
void gif_picture_shown();
// The GIF is complete: it takes its name (or goes, with one line said).
void finish_gif();

struct GifRecording {
  long pictures = 0;  // shown since the program started
  std::string path;
  std::unique_ptr<GifAnimation> animation;
  Picture picture;  // kept, so a frame allocates nothing
};
GifRecording& gif_recording();

}  // namespace stand_in
