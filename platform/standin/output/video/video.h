// The walk as a video (KORVATH_VIDEO=FILE.mp4 or FILE.webm): H.264 in MP4, or VP9 in WebM, at
// a constant 60 frames a second on the walk's own clock.
//
// Time is the simulated display's, as in the GIF (gif/gif.h): picture n (counted from the
// program's first, 1) shows from (n - 1) / R seconds to n / R, R the rate the walk is paced at
// (or was recorded at); a wait of the program takes no time. Frame k of the video, at k / 60 s,
// is the picture shown at that moment, so a still picture is repeated and at 60 Hz every
// picture is one frame. The picture is scaled by 2 with whole pixels before it is encoded, so
// that the encoder's halved colour planes fall on 2 x 2 blocks of one colour and single pixels
// keep theirs. The video is of the size the pictures keep: the full-screen program shows its
// window for a few pictures before its display mode, and the video begins again with the
// mode's first picture; its comment says from which picture it begins.
//
// The stand-in's side (video_animation.cpp, video_recording.cpp) is in every build; the
// encoders and the files they write (video_mp4.cpp, video_webm.cpp) only in what records video,
// the two programs, which register them (video_encoders.cpp): nothing else links them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"

namespace stand_in {

constexpr int video_frame_rate = 60;
constexpr int video_scale = 2;

enum class VideoFormat { mp4, webm };

// By the name's extension, in any letter case: false for a name that is neither.
bool video_format_of(const std::string& path, VideoFormat* format);

// The first frame at or after the moment picture n begins.
long video_first_frame(long picture, int rate_hz);

// One frame: 8-bit Y'CbCr 4:2:0 (BT.709, limited range), the colour planes half as wide and
// high, each plane row after row without padding.
struct VideoImage {
  int width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;
  void resize(int w, int h);
};

// The Y'CbCr of a colour (0xRRGGBB), as the video carries it.
struct Ycc {
  uint8_t y, cb, cr;
};
Ycc ycc_of(uint32_t rgb);

// A picture of colours (0xRRGGBB, row 0 first) scaled by video_scale into `out` (which it
// sizes), whole pixels for whole pixels. `indices` with `palette` give the same for a picture
// of palette indices.
void video_image_of(const uint32_t* rgb, int width, int height, VideoImage* out);
void video_image_of(const uint8_t* indices, const uint32_t palette[256], int width, int height,
                    VideoImage* out);

// Where the frames go: an encoder and its file. begin makes the file, under a temporary name;
// end completes it, and only then does it take its name. After a false result `error` says why
// and nothing is left behind. begin may be called again after abandon.
class VideoSink {
 public:
  virtual ~VideoSink() = default;
  virtual bool begin(int width, int height, const std::string& comment) = 0;
  virtual bool frame(const VideoImage& image) = 0;
  virtual bool end() = 0;
  virtual void abandon() = 0;
  std::string error;
};

// The encoders of a program that records video; none elsewhere. paced: the walk goes on at its
// pace while the video is made (else it is played unpaced, as walk_gif plays it).
using VideoSinkMaker = std::unique_ptr<VideoSink> (*)(const std::string& path, VideoFormat format,
                                                      bool paced);
void register_video_encoders(VideoSinkMaker maker);
VideoSinkMaker video_encoders();

// The pictures into frames of a sink. rate_hz: the pictures' rate; first_picture: the number of
// the first picture given, which numbers go up from by one. The comment is `maker`, then where
// the video begins: "...: pictures from N at R Hz".
class VideoAnimation {
 public:
  VideoAnimation(std::unique_ptr<VideoSink> sink, int rate_hz, long first_picture,
                 std::string maker);

  // Picture number n, as colours (0xRRGGBB) or palette indices with their colours. False once
  // the sink failed.
  bool add_colours(long n, int width, int height, const uint32_t* rgb);
  bool add_indexed(long n, int width, int height, const uint8_t* indices,
                   const uint32_t palette[256]);
  // The last picture, and the file. False (with error()) when it could not be written.
  bool finish();
  const std::string& error() const { return sink_->error; }

  struct Figures {
    long pictures = 0, frames = 0;
    long first_picture = 0;
  };
  const Figures& figures() const { return figures_; }

 private:
  bool take(long n, int width, int height);
  bool emit_held(long frames);
  bool fail();

  std::unique_ptr<VideoSink> sink_;
  int rate_hz_;
  std::string maker_;
  bool begun_ = false, failed_ = false, finished_ = false;
  int width_ = 0, height_ = 0;  // of the video (the pictures' size, scaled)
  long same_size_ = 0;          // pictures since it began
  // The latest picture (its frames are known once the next one comes), and the one coming in.
  bool have_held_ = false;
  long held_number_ = 0;
  VideoImage held_, incoming_, fitted_;
  Figures figures_;
};

// ---- the stand-in's video (video_recording.cpp) -------------------------------------------------

// Starts the video of the pictures from the next one on; one line on standard error when it
// cannot, and the walk goes on.
void start_video(const std::string& path);
bool video_running();
// A picture reached the display.
void video_picture_shown();
// The video is complete: it takes its name (or goes, with one line said).
void finish_video();

struct VideoRecording {
  long pictures = 0;  // shown since the program started
  std::string path;
  std::unique_ptr<VideoAnimation> animation;
  ShownPicture shown;
  std::vector<uint32_t> rgb;       // a picture of colours, kept so a frame allocates nothing
  VideoSinkMaker maker = nullptr;  // the program's encoders
};
VideoRecording& video_recording();

}  // namespace stand_in
