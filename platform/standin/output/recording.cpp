// The frame clock and the recording of the user's input (see recording.h).
#include "platform/standin/output/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/standin/output/output_file.h"

namespace stand_in {

// Counts frames and writes each input event as a text line stamped with the frame it came in. The
// record functions take that number from stamp() and most hand their text to write_line(), which
// flushes every line and ends the recording on the first failure. start_recording() must come
// first, since lines are dropped while no recording is on, and finish_recording() commits the
// file. The header written at the start is parsed again when a script is played, to tell how this
// run differs. Clock, recorder and program name live in function-local statics that all of this
// shares.
FrameClock& frame_clock_state() {
  static FrameClock c;
  return c;
}

RecordingState& recording_state() {
  static RecordingState s;
  return s;
}

namespace {

using Clock = std::chrono::steady_clock;

// A program that shows no picture for this long takes the user's input at every look.
constexpr auto input_overdue = std::chrono::milliseconds(50);

Recorder& recorder() { return recording_state().recorder; }
int& played_refresh_slot() { return recording_state().played_refresh_hz; }

std::string& name_slot() {
  static std::string name;
  return name;
}

// Input reached the program now: inside a wait the first of it opens a frame of its own.
long stamp() {
  // Only the first input of a wait adds a frame. With the count at 7, a press and a release taken
  // in one wait both get 8, and the next picture makes it 9.
  FrameClock& c = frame_clock_state();
  if (c.in_wait && !c.wait_counted) {
    ++c.frame;
    c.wait_counted = true;
  }
  return c.frame;
}

void give_up_recording(const std::string& error) {
  Recorder& r = recorder();
  // Turned off before anything else, so later events find no recording and the message is printed
  // once. The path is still there to print after abandon(), which clears the working name but not
  // the caller's.
  r.on = false;
  r.file.abandon();
  std::fprintf(stderr, "korvath: the recording %s could not be written: %s; nothing is kept\n",
               r.file.path().c_str(), error.c_str());
}

// Each line reaches the file as it is written, so that a run that is killed loses at most the
// line it was writing.
void write_line(long frame, const std::string& action) {
  Recorder& r = recorder();
  if (!r.on) return;
  std::string error;
  // A missing stream or a failed fprintf leaves the error text empty, so errno supplies the
  // reason, with EIO when it is 0; flush() fills in its own.
  std::FILE* f = r.file.stream();
  if (!f || std::fprintf(f, "%ld %s\n", frame, action.c_str()) < 0 || !r.file.flush(&error))
    give_up_recording(error.empty() ? std::strerror(errno ? errno : EIO) : error);
}

// A coordinate in the script's range: the message keeps 16 bits of it either way.
long script_coordinate(int v) { return v >= -32768 && v <= 65535 ? v : (v & 0xFFFF); }

std::string key_word(UINT vk) {
  // Letters and digits have key codes equal to their characters, so 65 is written as "A". A key
  // without a name is written by number, as in "VK200".
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    return std::string(1, static_cast<char>(vk));
  std::string name = key_name(vk);
  return name.empty() ? "VK" + std::to_string(vk) : name;
}

std::string depth_word(const DesktopSettings& s) {
  if (s.depth == 8 && !s.hardware_palette) return "8-nopalette";
  return std::to_string(s.depth);
}

// What a header did not state stays empty, or -1 for the refresh rate, and is then left out of the
// comparison.
struct Header {
  std::string version, program, depth, screen;
  int refresh = -1;
};

// The first line of a recording, if the script starts with one.
bool read_header(const std::string& script, Header* h) {
  std::istringstream in(script.substr(0, script.find('\n')));
  std::string hash, word;
  if (!(in >> hash >> word) || hash != "#" || word != "korvath") return false;
  // Version and program are told by position; the settings after them are told by key, so their
  // order is free and unknown ones are skipped.
  if (!(in >> h->version >> h->program)) return false;
  while (in >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    long hz = 0;
    if (key == "depth") h->depth = value;
    if (key == "screen") h->screen = value;
    if (key == "refresh" && parse_number(value, 0, 1000, &hz)) h->refresh = static_cast<int>(hz);
  }
  return true;
}

}  // namespace

// ---- the frame clock ----------------------------------------------------------------------------

void clock_picture_shown() {
  FrameClock& c = frame_clock_state();
  ++c.frame;
  // A flag and not a count: several pictures between two looks still give a single turn.
  c.turn_due = true;
  c.last_picture = Clock::now();
}

// Gives one turn for each look that follows a picture, and every look once pictures are overdue.
// After a picture at 0 ms, the first look gets true, one at 20 ms false and one at 60 ms true.
bool input_turn() {
  FrameClock& c = frame_clock_state();
  if (c.turn_due) {
    c.turn_due = false;
    return true;
  }
  return Clock::now() - c.last_picture >= input_overdue;
}

void wait_for_input() {
  FrameClock& c = frame_clock_state();
  // The destructor clears in_wait however the wait is left, so input arriving later is not counted
  // as part of it.
  struct Mark {
    FrameClock& c;
    explicit Mark(FrameClock& clock) : c(clock) {
      c.in_wait = true;
      c.wait_counted = false;
    }
    ~Mark() { c.in_wait = false; }
  } mark(c);
  host().wait();
}

long frame_clock() { return frame_clock_state().frame; }

// ---- the recording ------------------------------------------------------------------------------

void set_program_name(const std::string& name) {
  // Keeps the last part of the path. An empty result makes the header say "program" and leaves the
  // name out of the comparison.
  size_t slash = name.find_last_of('/');
  name_slot() = slash == std::string::npos ? name : name.substr(slash + 1);
}

const std::string& program_name() { return name_slot(); }

// read_header() takes this line apart again, so the two must change together: "#", "korvath",
// version and program in that order, then key=value words separated by blanks.
std::string recording_header(int refresh_hz) {
  const DesktopSettings& s = desktop().settings;
  std::string program = program_name().empty() ? "program" : program_name();
  return std::string("# korvath ") + korvath_version + " " + program + " depth=" + depth_word(s) +
         " screen=" + std::to_string(s.screen_width) + "x" + std::to_string(s.screen_height) +
         " refresh=" + std::to_string(refresh_hz);
}

bool start_recording(const std::string& path, int refresh_hz) {
  Recorder& r = recorder();
  // A recording still running is committed here; open() begins by abandoning whatever its file
  // object holds, which would discard it.
  finish_recording();
  std::string error;
  if (!r.file.open(path, &error) || !r.file.stream()) {
    if (error.empty()) error = "it cannot be written";
    std::fprintf(stderr, "korvath: cannot record to %s: %s; the walk goes on unrecorded\n",
                 path.c_str(), error.c_str());
    r.file.abandon();
    return false;
  }
  r.on = true;
  // The last known position starts at 0,0, so a first press exactly there is written without
  // coordinates.
  r.x = r.y = 0;
  r.files_read.clear();
  std::fprintf(r.file.stream(),
               "%s\n# The input as it reached the program, each line after the frame it came "
               "with: KORVATH_SCRIPT plays it back.\n",
               recording_header(refresh_hz).c_str());
  if (!r.file.flush(&error)) {
    give_up_recording(error);
    return false;
  }
  return true;
}

bool recording() { return recorder().on; }

void finish_recording() {
  Recorder& r = recorder();
  if (!r.on) return;
  // Cleared before the commit, so a second call returns at once and does not commit again.
  r.on = false;
  std::string error;
  if (!r.file.commit(&error)) give_up_recording(error);
}

void record_pointer(UINT message, int x, int y) {
  // Stamped before asking whether a recording is on, because stamp() may advance the frame clock:
  // the count is then the same with and without a recording.
  long frame = stamp();
  Recorder& r = recorder();
  if (!r.on) return;
  const char* button = nullptr;
  const char* action = nullptr;
  switch (message) {
    case WM_MOUSEMOVE:
      r.x = x;
      r.y = y;
      write_line(frame, "move " + std::to_string(script_coordinate(x)) + " " +
                            std::to_string(script_coordinate(y)));
      return;
    case WM_LBUTTONDOWN:
      action = "press", button = "left";
      break;
    case WM_LBUTTONUP:
      action = "release", button = "left";
      break;
    case WM_RBUTTONDOWN:
      action = "press", button = "right";
      break;
    case WM_RBUTTONUP:
      action = "release", button = "right";
      break;
    default:
      return;  // nothing the hosts post
  }
  std::string line = std::string(action) + " " + button;
  // A button line names its position only if it differs from the last one recorded. After "move 10
  // 20", a press at 10,20 gives "press left", and one at 12,20 gives "press left 12 20". The raw
  // values are compared, not the ones script_coordinate() narrows.
  if (x != r.x || y != r.y) {
    line += " " + std::to_string(script_coordinate(x)) + " " + std::to_string(script_coordinate(y));
    r.x = x;
    r.y = y;
  }
  write_line(frame, line);
}

void record_key(UINT message, UINT vk, bool repeat, int layout_plain, int layout_shifted) {
  long frame = stamp();
  if (!recorder().on) return;
  bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
  std::string line = std::string(down ? "keydown " : "keyup ") + key_word(vk);
  if (down && repeat) line += " repeat";
  if (system) line += " system";
  // Negative layout values mean the host knows none. Characters are written only where they differ
  // from the US layout: if the host gives 122 and 90 where US gives 121 and 89, the line ends in
  // "layout 122 90".
  if (down) {
    // What ToAscii gives: the host's layout, else the US layout the player falls back on.
    int plain = layout_plain >= 0 ? layout_plain : us_layout_character(vk, false);
    int shifted = layout_shifted >= 0 ? layout_shifted : us_layout_character(vk, true);
    if (plain != us_layout_character(vk, false) || shifted != us_layout_character(vk, true))
      line += " layout " + std::to_string(plain & 0xFF) + " " + std::to_string(shifted & 0xFF);
  }
  write_line(frame, line);
}

void record_file_read(const std::string& name, int descriptor) {
  Recorder& r = recorder();
  if (!r.on || std::find(r.files_read.begin(), r.files_read.end(), name) != r.files_read.end())
    return;
  // Noted before reading, so each name gets at most one line in a recording, even if its read
  // fails.
  r.files_read.push_back(name);
  // Read with pread, so the descriptor stays where it was for the program.
  unsigned char block[65536];
  uint32_t crc = 0;
  long long bytes = 0;
  for (;;) {
    ssize_t n = pread(descriptor, block, sizeof block, static_cast<off_t>(bytes));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Each block continues from the checksum of those before it, so the result does not depend on
    // how the reads were split.
    crc = crc32_of(block, static_cast<size_t>(n), crc);
    bytes += n;
  }
  std::FILE* f = r.file.stream();
  // Its last part only (a shared recording need not tell the folders), its blanks and control
  // characters, which would break the line, as '?'.
  size_t slash = name.find_last_of('/');
  std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) c = '?';
  // Begins with "#" and carries no frame. It is not flushed here; the next event's flush or the
  // final commit takes it to the file.
  if (f)
    std::fprintf(f, "# read %s: %lld bytes, crc32 %08x\n", shown.c_str(), bytes,
                 static_cast<unsigned>(crc));
}

uint32_t crc32_of(const unsigned char* data, size_t size, uint32_t crc) {
  // Small and rare (the files a program opens): bit by bit, no table.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives a mask of all ones if the lowest bit is set and zero otherwise,
    // applying the polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void record_close() { write_line(stamp(), "close"); }
void record_focus(bool gained) { write_line(stamp(), gained ? "activate" : "deactivate"); }
void record_capture(const std::string& name) { write_line(stamp(), "capture " + name); }

std::string recording_differences(const std::string& script, const std::string& script_name,
                                  int refresh_hz) {
  Header h;
  // A script without a recording's header has nothing to compare, which gives the same empty
  // result as a run that matches.
  if (!read_header(script, &h)) return "";
  const DesktopSettings& s = desktop().settings;
  std::string screen = std::to_string(s.screen_width) + "x" + std::to_string(s.screen_height);
  std::vector<std::pair<std::string, std::string>> differ;  // what it was, what it is
  if (!program_name().empty() && h.program != program_name())
    differ.emplace_back(h.program, program_name());
  if (h.version != korvath_version)
    differ.emplace_back("version " + h.version, std::string("version ") + korvath_version);
  if (!h.depth.empty() && h.depth != depth_word(s))
    differ.emplace_back("depth " + h.depth, "depth " + depth_word(s));
  if (!h.screen.empty() && h.screen != screen)
    differ.emplace_back("screen " + h.screen, "screen " + screen);
  // Compared only if both rates are known, that is, above 0.
  if (h.refresh > 0 && refresh_hz > 0 && h.refresh != refresh_hz)
    differ.emplace_back("refresh " + std::to_string(h.refresh) + " Hz",
                        "refresh " + std::to_string(refresh_hz) + " Hz");
  if (differ.empty()) return "";
  std::string was, is;
  for (size_t i = 0; i < differ.size(); ++i) {
    was += (i ? ", " : "") + differ[i].first;
    is += (i ? ", " : "") + differ[i].second;
  }
  return "korvath: " + script_name + " was recorded with " + was + "; this run has " + is +
         ", so the walk may not be the recorded one";
}

void say_how_the_recording_differs(const std::string& script, const std::string& script_name,
                                   int refresh_hz) {
  // Stored whether or not anything differs, for played_refresh_hz() to return; 0 if the script
  // states no rate.
  played_refresh_slot() = recorded_refresh_hz(script);
  std::string line = recording_differences(script, script_name, refresh_hz);
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

int recorded_refresh_hz(const std::string& script) {
  Header h;
  return read_header(script, &h) && h.refresh > 0 ? h.refresh : 0;
}

int played_refresh_hz() { return played_refresh_slot(); }

}  // namespace stand_in
