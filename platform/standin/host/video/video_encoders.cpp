// The programs' video encoders (see video_encoders.h). This file is linked into them as an
// object of its own, so its registration runs as they start: the stand-in then finds the
// encoders without naming them, and whatever does not link this file records no video.
#include "platform/standin/host/video/video_encoders.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace stand_in {

std::unique_ptr<VideoSink> make_video_sink(const std::string& path, VideoFormat format,
                                           bool paced) {
  return format == VideoFormat::mp4 ? make_mp4_sink(path, paced) : make_webm_sink(path, paced);
}

int encoder_threads(bool paced) {
  // The cores this process may run on (fewer than the machine's in a container or under
  // taskset).
  cpu_set_t set;
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                          : int(std::thread::hardware_concurrency());
  return paced ? std::clamp(cores - 1, 1, 4) : std::clamp(cores, 1, 8);
}

namespace {

const bool registered = (register_video_encoders(&make_video_sink), true);

}  // namespace

}  // namespace stand_in
