// Recording the user's input (KORVATH_RECORD=FILE) in the headless host's script format, and
// the frame clock that says where each message arrived, so that playing the file back
// (KORVATH_SCRIPT) gives the program the same input at the same places.
//
// The clock counts as the script player counts (host/script_player.h): one for each picture shown,
// and one more each time the user's input ends a wait of the program with no picture between,
// where the player's clock jumps. Hosts take the user's input in at two kinds of place only:
// the first time the program looks at its messages after a picture (input_turn), and while
// it waits (wait_for_input). A message is written with the clock's value; the player posts it
// right after that picture, or jumps into that wait, which comes to the same. A program that
// looks at its messages without showing pictures for a while still gets its input at its
// next look (input_turn); those places a recording names only to the picture before them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/standin/output/output_file.h"
#include "platform/windows.h"

namespace stand_in {

// ---- the frame clock ----------------------------------------------------------------------------

// A picture reached the display.
void clock_picture_shown();
// For a host's poll: whether to take the user's input in now.
bool input_turn();
// GetMessageA's wait for the host (host().wait() with the clock told).
void wait_for_input();
long frame_clock();

// ---- the recording ------------------------------------------------------------------------------

// The program's own name (the last part of its command's first word), for the first line.
void set_program_name(const std::string& name);
const std::string& program_name();

// The first line: "# korvath VERSION PROGRAM depth=D screen=WxH refresh=HZ".
std::string recording_header(int refresh_hz);

// Starts writing into a temporary file beside `path`; false, with one line on standard error,
// when it cannot (the walk goes on unrecorded).
bool start_recording(const std::string& path, int refresh_hz);
bool recording();
// The recording is complete: it takes its name (or, failing, goes, with one line said).
void finish_recording();

// What reached the program, as the host's post_* calls gave it.
void record_pointer(UINT message, int x, int y);
// The characters the host's layout types with the key (-1: the US layout's).
void record_key(UINT message, UINT virtual_key, bool repeat, int layout_plain, int layout_shifted);
void record_close();
void record_focus(bool gained);
// A capture or screenshot of what the display shows now, by name.
void record_capture(const std::string& name);
// The program opened a file to read (a descriptor open on it, left where it was): the first
// time for each name, a comment line "# read NAME: BYTES bytes, crc32 XXXXXXXX"
// (NAME the last part of the file's name), so that a
// playback can tell whether it reads the same files (a shared walk says so of its wall image).
void record_file_read(const std::string& name, int descriptor);

// The CRC-32 of ISO 3309, as zlib and PNG compute it, of `size` bytes; `crc` 0 at the start.
uint32_t crc32_of(const unsigned char* data, size_t size, uint32_t crc = 0);

// A script that begins with a recording's first line, played with this program and desktop:
// the one line that says what differs ("" when nothing does, or the script is no recording).
// refresh_hz: this run's pacing (0 unpaced, which differs from nothing).
std::string recording_differences(const std::string& script, const std::string& script_name,
                                  int refresh_hz);
// The same, said on standard error when there is something to say.
void say_how_the_recording_differs(const std::string& script, const std::string& script_name,
                                   int refresh_hz);
// The refresh rate a recording was made at (from its first line), 0 when it does not say.
int recorded_refresh_hz(const std::string& script);
// That of the recording this run plays (told by say_how_the_recording_differs), 0 if none.
int played_refresh_hz();

// ---- the state the two keep ---------------------------------------------------------------------

struct FrameClock {
  long frame = 0;
  bool in_wait = false;
  bool wait_counted = false;  // this wait has had its one more frame
  bool turn_due = true;       // the program has not looked at its input since the picture
  std::chrono::steady_clock::time_point last_picture = std::chrono::steady_clock::now();
};
FrameClock& frame_clock_state();

struct Recorder {
  OutputFile file;
  bool on = false;
  std::vector<std::string> files_read;
  // Where the recorded user is, as the script player will have it.
  int x = 0, y = 0;
};

struct RecordingState {
  Recorder recorder;
  int played_refresh_hz = 0;  // that of the recording this run plays
};
RecordingState& recording_state();

}  // namespace stand_in
