// The stand-in's video: the pictures as they reach the display, numbered from the program's
// first, into a VideoAnimation (see video.h).
#include <cstdio>
#include <memory>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/output_file.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/output/video/video.h"

namespace stand_in {

VideoRecording& video_recording() {
  static VideoRecording s;
  return s;
}

namespace {

// The rate a walk is paced at when nothing says otherwise.
constexpr int usual_refresh_hz = 60;

void give_up() {
  VideoRecording& s = video_recording();
  std::fprintf(stderr, "korvath: the video %s could not be written: %s; nothing is kept\n",
               s.path.c_str(), s.animation->error().c_str());
  s.animation.reset();
}

}  // namespace

void register_video_encoders(VideoSinkMaker maker) { video_recording().maker = maker; }
VideoSinkMaker video_encoders() { return video_recording().maker; }

void start_video(const std::string& path) {
  VideoRecording& s = video_recording();
  finish_video();
  auto cannot = [&path](const std::string& why) {
    std::fprintf(stderr, "korvath: cannot write the video %s: %s; the walk goes on without it\n",
                 path.c_str(), why.c_str());
  };
  VideoFormat format;
  if (!video_format_of(path, &format)) return cannot("its name ends in neither .mp4 nor .webm");
  if (!s.maker) return cannot("this program has no video encoder");
  // Said now, not when the first picture comes, if the file cannot be made there.
  OutputFile probe;
  std::string error;
  if (!probe.open(path, &error)) return cannot(error);
  probe.abandon();
  // The walk's own rate; a recording played unpaced keeps the rate it was recorded at.
  int rate = host().refresh_hz();
  std::unique_ptr<VideoSink> sink = s.maker(path, format, rate > 0);
  if (!sink) return cannot("its encoder is not there");
  if (rate <= 0) rate = played_refresh_hz();
  if (rate <= 0) rate = usual_refresh_hz;
  std::string maker = std::string("korvath ") + korvath_version + " " +
                      (program_name().empty() ? "program" : program_name());
  s.path = path;
  s.animation = std::make_unique<VideoAnimation>(std::move(sink), rate, s.pictures + 1, maker);
}

bool video_running() { return video_recording().animation != nullptr; }

void video_picture_shown() {
  VideoRecording& s = video_recording();
  ++s.pictures;
  if (!s.animation) return;
  // Read in place: palette indices with their colours, or the desktop's colour values.
  ShownPicture& p = s.shown;
  shown_picture(&p);
  if (p.width <= 0 || p.height <= 0) return;
  bool ok;
  if (p.indices) {
    ok = s.animation->add_indexed(s.pictures, p.width, p.height, p.indices, p.colours);
  } else if (p.values) {
    s.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (size_t i = 0; i < s.rgb.size(); ++i) s.rgb[i] = value_colour(p.values[i], p.five_six_five);
    ok = s.animation->add_colours(s.pictures, p.width, p.height, s.rgb.data());
  } else {
    return;
  }
  if (!ok) give_up();
}

void finish_video() {
  VideoRecording& s = video_recording();
  if (!s.animation) return;
  if (!s.animation->finish()) {
    give_up();
    return;
  }
  const VideoAnimation::Figures& f = s.animation->figures();
  std::fprintf(stderr, "korvath: the video %s has %ld frames (%.2f s) of %ld pictures\n",
               s.path.c_str(), f.frames, static_cast<double>(f.frames) / video_frame_rate,
               f.pictures);
  s.animation.reset();
}

}  // namespace stand_in
