// Every output of a walk at once (see outputs.h).
#include "platform/standin/output/outputs.h"

#include <cstdlib>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/gif/gif.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/output/video/video.h"

namespace stand_in {

void start_outputs_from_environment() {
  if (const char* path = std::getenv("KORVATH_RECORD"); path && *path)
    start_recording(path, host().refresh_hz());
  if (const char* path = std::getenv("KORVATH_GIF"); path && *path) start_gif(path);
  if (const char* path = std::getenv("KORVATH_VIDEO"); path && *path) start_video(path);
}

void frame_shown() {
  ++observations().frames_shown;
  clock_picture_shown();
  gif_picture_shown();
  video_picture_shown();
  host().show_frame();
}

void finish_outputs() {
  // The recording first: it is small, and the user's own.
  finish_recording();
  finish_gif();
  finish_video();
}

}  // namespace stand_in
