// The stand-in's reset list: every part that keeps state goes back to its start here, in one
// explicit order, from the top of the stand-in down to its desktop (README.md draws the
// order). A part that keeps new state adds it here. Test-only: the programs never reset.
#include "platform/standin/testing/reset.h"

#include "platform/standin/ddraw/ddraw.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/output/gif/gif.h"
#include "platform/standin/output/interrupt.h"
#include "platform/standin/output/output_file.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/output/video/video.h"
#include "platform/standin/system/system.h"
#include "platform/standin/user/user.h"

namespace stand_in {

void reset_all_parts(const DesktopSettings& settings) {
  // system/: the sound devices made so far are forgotten, not freed (a test may still release
  // one).
  sound_devices().counted.clear();

  // ddraw/: every object still handed out is freed.
  directdraw_display() = DirectDrawDisplay{};

  // gdi/.
  selected_brushes().clear();
  palette_manager() = PaletteManager{};
  wing_objects() = WingObjects{};

  // user/: nothing here runs a window procedure: the old windows just go.
  window_system() = WindowSystem{};
  message_queue() = MessageQueue{};
  cursor_state() = CursorState{};

  // output/: what was being written goes unfinished, the frame clock goes back to 0; the
  // program's video encoders stay its own.
  recording_state().recorder.on = false;
  recording_state().recorder.file.abandon();
  recording_state().played_refresh_hz = 0;
  frame_clock_state() = FrameClock{};
  gif_recording() = GifRecording{};
  VideoSinkMaker encoders = video_recording().maker;
  video_recording() = VideoRecording{};
  video_recording().maker = encoders;
  output_files() = OutputFiles{};
  interruptions.seen = 0;
  interruptions.pending = 0;
  interruptions.acted = false;

  // core/: the faults asked for, the calls counted and what tests observe, then the desktop
  // (which no longer shows the windows that went).
  call_record() = CallRecord{};
  observations() = Observations{};
  start_desktop(settings);
}

}  // namespace stand_in
