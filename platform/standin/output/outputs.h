// Every output of a walk at once: begun from the environment, given each picture as it reaches
// the display, and completed at the end. Above the outputs themselves (recording.h, gif/gif.h,
// video/video.h), which know nothing of each other.
#pragma once

namespace stand_in {

// KORVATH_RECORD=FILE, KORVATH_GIF=FILE and KORVATH_VIDEO=FILE: the recording of the input, the
// animated GIF and the video of the pictures begin, once the host is there.
void start_outputs_from_environment();

// A picture reached the display (a paint of the main window ended, or a flip): counted, given
// to the frame clock, the GIF and the video, then shown by the host, which paces.
void frame_shown();

// Completes every output being written (the recording, the GIF, the video), each said in a
// line if it fails; the close path of every walk, an interrupted one's too, ends here.
void finish_outputs();

}  // namespace stand_in
