// The programs' video encoders (see video_encoders.h). This file is linked into them as an
// object of its own, so its registration runs as they start: the stand-in then finds the
// encoders without naming them, and whatever does not link this file records no video.
#include "platform/standin/output/video/video_encoders.h"

namespace stand_in {

std::unique_ptr<VideoSink> make_video_sink(const std::string& path, VideoFormat format,
                                           bool paced) {
  return format == VideoFormat::mp4 ? make_mp4_sink(path, paced) : make_webm_sink(path, paced);
}

namespace {

const bool registered = (register_video_encoders(&make_video_sink), true);

}  // namespace

}  // namespace stand_in
