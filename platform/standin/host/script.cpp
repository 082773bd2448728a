// Reading scripts (see script.h).
#include "platform/standin/host/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/standin/core/core.h"
#include "platform/standin/output/output_file.h"
#include "platform/standin/output/recording.h"

namespace stand_in {

namespace {

// A word is kept to this many bytes: more than any word of the grammar, so a longer one is
// never taken for a good one, and enough to quote.
constexpr size_t kept_word_bytes = 129;
// The words of a line kept: more than the longest action has.
constexpr size_t kept_words = 12;
// A word quoted in a report is cut to this many characters.
constexpr size_t quoted_characters = 80;
// A recording's first line is this long at most.
constexpr size_t kept_first_line = 256;
// Far more than any script a person or a recording writes.
constexpr off_t max_script_bytes = static_cast<off_t>(64) << 20;
// The rate a script without a recording's first line is taken to be played at.
constexpr long usual_refresh_hz = 60;

bool control_byte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F; }

// A word as a report shows it: bytes other than printable ASCII as \xNN, cut to 80
// characters with "..." (also when the word was longer than what was kept of it).
std::string shown(const std::string& word, size_t length) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  for (unsigned char c : word) {
    if (c > 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
    }
  }
  if (shown.size() > quoted_characters || length > word.size())
    shown = shown.substr(0, std::min(shown.size(), quoted_characters)) + "...";
  return shown;
}

// Capture names become file names in the capture folder: no separators, no hidden files, and
// nothing that reads as an option.
bool safe_capture_name(const std::string& name) {
  if (name.empty() || name.size() > max_capture_name || name[0] == '.' || name[0] == '-')
    return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool parse_button(const std::string& word, bool* left) {
  if (word == "left") return *left = true, true;
  if (word == "right") return *left = false, true;
  return false;
}

// The key of keydown and keyup: a letter or digit (the key that types it, Shift aside), a key
// name, or VKn for any other virtual key.
bool parse_key_name(const std::string& k, UINT* virtual_key) {
  if (k.size() == 1) {
    bool shift = false;
    return key_for_character(k[0], virtual_key, &shift);
  }
  if (k.size() > 2 && k.compare(0, 2, "VK") == 0) {
    long code = 0;
    if (!parse_number(k.substr(2), 1, 254, &code)) return false;
    *virtual_key = static_cast<UINT>(code);
    return true;
  }
  return (*virtual_key = key_from_name(k)) != 0;
}

bool parse_coordinate(const std::string& word, int32_t* v) {
  long n = 0;
  if (!parse_number(word, -32768, 65535, &n)) return false;
  *v = static_cast<int32_t>(n);
  return true;
}

// The words of a line as the reader kept them.
struct Words {
  const std::vector<ScriptReader::Word>& kept;
  size_t count;  // all the line's words, kept or not
  size_t size() const { return count; }
  const std::string& operator[](size_t i) const { return kept[i].text; }
  // Longer than what was kept of it: no word of the grammar.
  bool cut(size_t i) const { return kept[i].length > kept[i].text.size(); }
  std::string quote(size_t i) const { return "'" + shown(kept[i].text, kept[i].length) + "'"; }
};

// A frame number: digits only. -1 when the word is none, else the number (at most limit + 1).
long parse_frame(const Words& w, long limit) {
  if (w[0].empty()) return -1;
  long value = 0;
  for (char c : w[0]) {
    if (c < '0' || c > '9') return -1;
    value = std::min(limit + 1, value * 10 + (c - '0'));
  }
  return w.cut(0) ? limit + 1 : value;
}

// One line's words (already without the comment) into an action; "" when it is good.
std::string parse_words(const Words& w, long frame_limit, long rate_hz, ScriptAction* a,
                        std::string* name) {
  using Kind = ScriptAction::Kind;
  long frame = parse_frame(w, frame_limit);
  if (frame < 0) return w.quote(0) + " is not a frame number (0 or more)";
  if (frame > frame_limit)
    return "frame " + shown(w[0], w.kept[0].length) + " is beyond 24 hours at " +
           std::to_string(rate_hz) + " Hz (frame " + std::to_string(frame_limit) + ")";
  a->frame = static_cast<int32_t>(frame);
  if (w.size() < 2) return "an action is missing after the frame number";
  const std::string& action = w[1];
  size_t wanted = 2;
  if (action == "move") {
    wanted = 4;
    if (w.size() < 4 || !parse_coordinate(w[2], &a->x) || !parse_coordinate(w[3], &a->y))
      return "move needs two pixel coordinates: move X Y";
    a->kind = Kind::move;
  } else if (action == "press" || action == "release") {
    wanted = 3;
    bool left = true;
    if (w.size() < 3 || !parse_button(w[2], &left))
      return action + " needs a button: left or right";
    a->left = left;
    a->kind = action == "press" ? Kind::press : Kind::release;
    if (w.size() > 3) {
      // A recording says where the button went when the pointer had not moved there first.
      wanted = 5;
      if (w.size() < 5 || !parse_coordinate(w[3], &a->x) || !parse_coordinate(w[4], &a->y))
        return action + " takes a place as two pixel coordinates: " + action + " " + w[2] + " X Y";
      a->at = true;
    }
  } else if (action == "keydown" || action == "keyup") {
    UINT vk = 0;
    if (w.size() < 3 || !parse_key_name(w[2], &vk))
      return action + " needs a key: a letter, a digit, a key name or VK1 to VK254";
    a->virtual_key = static_cast<uint8_t>(vk);
    a->kind = action == "keydown" ? Kind::key_down : Kind::key_up;
    size_t i = 3;
    for (; i < w.size(); ++i) {
      if (w[i] == "system") {
        a->system = true;
      } else if (w[i] == "repeat" && a->kind == Kind::key_down) {
        a->repeat = true;
      } else if (w[i] == "layout" && a->kind == Kind::key_down) {
        long plain = 0, shifted = 0;
        if (i + 2 >= w.size() || !parse_number(w[i + 1], 0, 255, &plain) ||
            !parse_number(w[i + 2], 0, 255, &shifted))
          return "layout needs the two characters the key types, as numbers: layout PLAIN SHIFTED";
        a->layout = true;
        a->x = static_cast<int32_t>(plain);
        a->y = static_cast<int32_t>(shifted);
        i += 2;
      } else {
        break;
      }
    }
    wanted = i;
  } else if (action == "key") {
    wanted = 3;
    if (w.size() < 3) return "key needs a character or a key name";
    const std::string& k = w[2];
    UINT vk = 0;
    if (w.kept[2].length == 1) {
      bool shift = false;
      if (!key_for_character(k[0], &vk, &shift)) return "no key types " + w.quote(2);
      a->shift = shift;
    } else if (w.cut(2) || (vk = key_from_name(k)) == 0) {
      return "unknown key name " + w.quote(2);
    }
    a->virtual_key = static_cast<uint8_t>(vk);
    a->kind = Kind::key;
  } else if (action == "capture") {
    wanted = 3;
    if (w.size() < 3 || w.cut(2) || !safe_capture_name(w[2]))
      return "capture needs a name of at most " + std::to_string(max_capture_name) +
             " letters, digits, '_', '-' and '.', not starting with '.' or '-'";
    a->kind = Kind::capture;
    *name = w[2];
  } else if (action == "close") {
    a->kind = Kind::close;
  } else if (action == "deactivate") {
    a->kind = Kind::deactivate;
  } else if (action == "activate") {
    a->kind = Kind::activate;
  } else {
    return "unknown action " + w.quote(1);
  }
  if (w.size() > wanted) return "unexpected " + w.quote(wanted) + " after the action";
  return "";
}

}  // namespace

ScriptReader::ScriptReader() : frame_limit_(max_script_seconds * usual_refresh_hz) {
  words_.resize(kept_words);
}

void ScriptReader::feed(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '\n') {
      end_line();
      continue;
    }
    if (first_line_open_ && script_.first_line.size() < kept_first_line)
      script_.first_line += static_cast<char>(c);
    if (control_byte(c)) {
      if (control_byte_ < 0) control_byte_ = c;
      end_word();
      continue;
    }
    if (in_comment_) continue;
    if (c == ' ' || c == '\t' || c == '\r') {
      end_word();
      continue;
    }
    if (!in_word_) {
      // A comment starts at a word beginning with '#', except where `key #` names the key.
      if (c == '#' && !(word_count_ == 2 && words_[1].text == "key")) {
        in_comment_ = true;
        continue;
      }
      in_word_ = true;
      if (word_count_ < kept_words) {
        words_[word_count_].text.clear();
        words_[word_count_].length = 0;
      }
    }
    if (word_count_ < kept_words) {
      Word& w = words_[word_count_];
      if (w.text.size() < kept_word_bytes) w.text += static_cast<char>(c);
      ++w.length;
    }
  }
}

void ScriptReader::end_word() {
  if (!in_word_) return;
  in_word_ = false;
  ++word_count_;
}

void ScriptReader::end_line() {
  end_word();
  if (first_line_open_) {
    first_line_open_ = false;
    if (!script_.first_line.empty() && script_.first_line.back() == '\r')
      script_.first_line.pop_back();
    // A recording says the rate it was made at; a day at that rate bounds its frames.
    int hz = recorded_refresh_hz(script_.first_line);
    frame_limit_ = max_script_seconds * (hz > 0 ? hz : usual_refresh_hz);
  }
  if (word_count_ > 0 || control_byte_ >= 0) take_line();
  word_count_ = 0;
  in_comment_ = false;
  control_byte_ = -1;
  ++line_;
}

void ScriptReader::take_line() {
  std::string problem;
  ScriptAction a;
  std::string name;
  if (control_byte_ >= 0) {
    static const char hex[] = "0123456789abcdef";
    problem = std::string("control byte \\x") + hex[control_byte_ >> 4] + hex[control_byte_ & 15] +
              " in the line";
  } else {
    // Words past those kept are only ever "unexpected": the longest action has fewer.
    Words w{words_, word_count_};
    problem = parse_words(w, frame_limit_, frame_limit_ / max_script_seconds, &a, &name);
  }
  if (!problem.empty()) {
    ++script_.bad_lines;
    if (script_.problems.size() < max_reported_problems)
      script_.problems.push_back({line_, problem});
    return;
  }
  if (a.kind == ScriptAction::Kind::capture) {
    a.x = static_cast<int32_t>(script_.names.size());
    script_.names.push_back(name);
  }
  if (!script_.actions.empty() && a.frame < script_.actions.back().frame) sorted_ = false;
  script_.actions.push_back(a);
}

Script ScriptReader::finish() {
  if (in_word_ || word_count_ > 0 || control_byte_ >= 0 || in_comment_ || first_line_open_)
    end_line();
  if (!sorted_)
    std::stable_sort(
        script_.actions.begin(), script_.actions.end(),
        [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
  Script done = std::move(script_);
  script_ = Script{};
  return done;
}

Script parse_script(const std::string& text) {
  ScriptReader reader;
  reader.feed(text.data(), text.size());
  return reader.finish();
}

namespace {

// "" when the file was read into *script, else why not.
std::string read_script(const char* path, Script* script) {
  auto cannot_read = [path] {
    return std::string("cannot read the script ") + path + ": " + std::strerror(errno);
  };
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return cannot_read();
  struct stat status;
  std::string problem;
  std::string too_large = std::string("the script ") + path + " is larger than 64 MiB";
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = std::string("the script ") + path + " is not a regular file";
  } else if (status.st_size > max_script_bytes) {
    problem = too_large;
  } else {
    ScriptReader reader;
    std::vector<char> buffer(1 << 16);
    off_t total = 0;
    for (;;) {
      ssize_t n = read(descriptor, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = cannot_read();
        break;
      }
      if (n == 0) break;
      // A file that grew meanwhile is caught too.
      total += n;
      if (total > max_script_bytes) {
        problem = too_large;
        break;
      }
      reader.feed(buffer.data(), static_cast<size_t>(n));
    }
    if (problem.empty()) *script = reader.finish();
  }
  close(descriptor);
  return problem;
}

}  // namespace

bool read_script_file(const char* path, Script* script) {
  std::string problem = read_script(path, script);
  if (problem.empty()) {
    note_input_file(path, "the script this walk plays");
    return true;
  }
  std::fprintf(stderr, "korvath: %s; running without one\n", problem.c_str());
  return false;
}

void report_script_problems(const Script& script, const std::string& name) {
  const char* shown = name.empty() ? "script" : name.c_str();
  for (const ScriptProblem& p : script.problems)
    std::fprintf(stderr, "korvath: %s line %ld: %s; line skipped\n", shown, p.line,
                 p.message.c_str());
  long more = script.bad_lines - static_cast<long>(script.problems.size());
  if (more > 0)
    std::fprintf(stderr, "korvath: %s: %ld more bad %s skipped\n", shown, more,
                 more == 1 ? "line" : "lines");
}

bool script_from_environment(Script* script, std::string* name, int refresh_hz) {
  const char* path = std::getenv("KORVATH_SCRIPT");
  if (!path || !*path) return false;
  *name = path;
  if (!read_script_file(path, script)) return false;
  say_how_the_recording_differs(script->first_line, path, refresh_hz);
  report_script_problems(*script, path);
  return true;
}

}  // namespace stand_in
