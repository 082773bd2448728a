// walk_link: a recorded walk as a link to the web page, whose fragment carries the recording,
// so that the page plays the walk again exactly (its link.js reads it, and makes the same
// links).
//
// Usage: walk_link RECORDING [--base URL]
//   Prints BASE/index.html#walk=v1.DATA (fullscreen.html for a walk of the full-screen
//   program). Exit 0 with the link, 1 when the recording cannot be read or is too long for a
//   link, 2 for a wrong command line.
//
// The link's data, version 1: the payload below, compressed with raw deflate (RFC 1951, as
// the browsers' CompressionStream("deflate-raw") writes it), in base64url without padding.
// Numbers are unsigned LEB128 ("varint"); signed ones zigzag-coded first; a string is its
// length and its bytes.
//   byte 1 (the payload's version); byte flags: 1 a first line, 2 a file read
//   first line: string program, string version, string depth, varint width, height, refresh
//   file read (the wall image): varint bytes, 4 bytes CRC-32 (little-endian)
//   varint N, the actions; then five streams, each its byte length and its bytes:
//     frames: N varints, each action's frame less the one before's (sorted by frame)
//     kinds:  N bytes, the action (low 4 bits) and its flags (high 4)
//     x, y:   a zigzag varint each for every move, and every press or release with a place:
//             the place less the pointer's place before (0, 0 at first)
//     words:  what the other actions carry, in order: a key (string) for key, keydown and
//             keyup, then for keydown with `layout` two bytes; a name (string) for capture
//   4 bytes: CRC-32 of everything before them (little-endian)
// Actions: 0 move, 1 press, 2 release, 3 key, 4 keydown, 5 keyup, 6 capture, 7 close,
// 8 deactivate, 9 activate. Flags: 0x10 right button (press, release) or repeat (keydown);
// 0x20 a place (press, release) or system (keydown, keyup); 0x40 layout (keydown).
// Columns of like numbers, deltas and small integers are what deflate packs best.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char usage_text[] =
    "Usage: walk_link RECORDING [--base URL]\n"
    "Prints a link to the web page that plays the recorded walk again, exactly as it was\n"
    "recorded, in the visitor's browser: the recording travels in the link itself (a few\n"
    "thousand characters for half a minute of walking), small enough for any chat.\n"
    "\n"
    "  --base URL  the site that serves the page (default " KORVATH_SITE_URL
    ")\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

// The page refuses a longer fragment.
constexpr size_t max_fragment = 65536;
// Recordings are read as scripts are: regular files within a bound.
constexpr off_t max_recording_bytes = static_cast<off_t>(64) << 20;

int usage_error(const std::string& what) {
  std::fprintf(stderr, "walk_link: %s\n%s", what.c_str(), usage_text);
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "walk_link: %s\n", what.c_str());
  return 1;
}

enum Kind { move, press, release, key, keydown, keyup, capture, close, deactivate, activate };
constexpr int right_or_repeat = 0x10, at_or_system = 0x20, with_layout = 0x40;

struct Action {
  long frame = 0;
  int kind = move;
  int flags = 0;
  long x = 0, y = 0;
  std::string word;  // the key, or the capture's name
  int plain = 0, shifted = 0;
};

struct Recording {
  bool has_header = false;
  std::string program, version, depth;
  long width = 0, height = 0, refresh = 0;
  bool has_file = false;
  long long file_bytes = 0;
  uint32_t file_crc = 0;
  std::vector<Action> actions;
};

bool number(const std::string& word, long low, long high, long* out) {
  if (word.empty() || word.size() > 12) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  if (errno || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

// A key as the recording names it: a printable character, a key name or VKn, no blank.
bool key_word(const std::string& w) {
  if (w.empty() || w.size() > 24) return false;
  return std::all_of(w.begin(), w.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

bool capture_name(const std::string& w) {
  if (w.empty() || w.size() > 100 || w[0] == '.' || w[0] == '-') return false;
  return std::all_of(w.begin(), w.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// One action line's words; "" when it is good, else what is wrong.
std::string parse_action(const std::vector<std::string>& w, Action* a) {
  if (!number(w[0], 0, 1000000000L, &a->frame)) return "'" + w[0] + "' is not a frame number";
  if (w.size() < 2) return "an action is missing after the frame number";
  const std::string& act = w[1];
  size_t wanted = 2;
  auto place = [&](size_t i) {
    return number(w[i], -32768, 65535, &a->x) && number(w[i + 1], -32768, 65535, &a->y);
  };
  if (act == "move") {
    a->kind = move;
    wanted = 4;
    if (w.size() < 4 || !place(2)) return "move needs two pixel coordinates";
  } else if (act == "press" || act == "release") {
    a->kind = act == "press" ? press : release;
    wanted = 3;
    if (w.size() < 3 || (w[2] != "left" && w[2] != "right")) return act + " needs left or right";
    if (w[2] == "right") a->flags |= right_or_repeat;
    if (w.size() > 3) {
      wanted = 5;
      if (w.size() < 5 || !place(3)) return act + " takes a place as two pixel coordinates";
      a->flags |= at_or_system;
    }
  } else if (act == "key" || act == "keydown" || act == "keyup") {
    a->kind = act == "key" ? key : act == "keydown" ? keydown : keyup;
    if (w.size() < 3 || !key_word(w[2])) return act + " needs a key";
    a->word = w[2];
    size_t i = 3;
    for (; a->kind != key && i < w.size(); ++i) {
      if (w[i] == "system") {
        a->flags |= at_or_system;
      } else if (w[i] == "repeat" && a->kind == keydown) {
        a->flags |= right_or_repeat;
      } else if (w[i] == "layout" && a->kind == keydown) {
        long plain = 0, shifted = 0;
        if (i + 2 >= w.size() || !number(w[i + 1], 0, 255, &plain) ||
            !number(w[i + 2], 0, 255, &shifted))
          return "layout needs two character codes";
        a->flags |= with_layout;
        a->plain = static_cast<int>(plain);
        a->shifted = static_cast<int>(shifted);
        i += 2;
      } else {
        break;
      }
    }
    wanted = i;
  } else if (act == "capture") {
    a->kind = capture;
    wanted = 3;
    if (w.size() < 3 || !capture_name(w[2])) return "capture needs a name";
    a->word = w[2];
  } else if (act == "close" || act == "deactivate" || act == "activate") {
    a->kind = act == "close" ? close : act == "deactivate" ? deactivate : activate;
  } else {
    return "unknown action '" + act + "'";
  }
  if (w.size() > wanted) return "unexpected '" + w[wanted] + "' after the action";
  return "";
}

// "" when the text is read, else the first line that is not.
std::string parse_recording(const std::string& text, Recording* r) {
  std::istringstream in(text);
  std::string line;
  int number_of_line = 0;
  while (std::getline(in, line)) {
    ++number_of_line;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) {
      if (word[0] == '#' && !(w.size() == 2 && w[1] == "key")) {
        if (!w.empty()) break;
        // A comment line: the first says how the walk was recorded; "# read" lines name the
        // files the program read, of which the first is the wall image.
        std::vector<std::string> c;
        for (std::string rest; words >> rest;) c.push_back(rest);
        long width = 0, height = 0, refresh = 0;
        if (number_of_line == 1 && word == "#" && c.size() >= 3 && c[0] == "korvath") {
          r->has_header = true;
          r->version = c[1];
          r->program = c[2];
          for (size_t i = 3; i < c.size(); ++i) {
            size_t eq = c[i].find('=');
            std::string k = c[i].substr(0, eq),
                        v = eq == std::string::npos ? "" : c[i].substr(eq + 1);
            size_t x = v.find('x');
            if (k == "depth") r->depth = v;
            if (k == "screen" && x != std::string::npos &&
                number(v.substr(0, x), 1, 65535, &width) &&
                number(v.substr(x + 1), 1, 65535, &height))
              r->width = width, r->height = height;
            if (k == "refresh" && number(v, 0, 1000, &refresh)) r->refresh = refresh;
          }
        } else if (word == "#" && !r->has_file && c.size() >= 5 && c[0] == "read" &&
                   c[c.size() - 3] == "bytes," && c[c.size() - 2] == "crc32") {
          long long bytes = std::atoll(c[c.size() - 4].c_str());
          unsigned long crc = std::strtoul(c.back().c_str(), nullptr, 16);
          if (bytes > 0)
            r->has_file = true, r->file_bytes = bytes, r->file_crc = static_cast<uint32_t>(crc);
        }
        break;
      }
      w.push_back(word);
    }
    if (w.empty()) continue;
    Action a;
    std::string problem = parse_action(w, &a);
    if (!problem.empty()) return "line " + std::to_string(number_of_line) + ": " + problem;
    r->actions.push_back(a);
  }
  // The order they take effect in, as the player sorts them.
  std::stable_sort(r->actions.begin(), r->actions.end(),
                   [](const Action& a, const Action& b) { return a.frame < b.frame; });
  return "";
}

struct Bytes {
  std::string b;
  void u8(int v) { b += static_cast<char>(v & 0xFF); }
  void varint(uint64_t v) {
    while (v >= 0x80) {
      b += static_cast<char>(0x80 | (v & 0x7F));
      v >>= 7;
    }
    b += static_cast<char>(v);
  }
  void zigzag(long v) {
    varint(v < 0 ? (static_cast<uint64_t>(-(v + 1)) << 1) | 1 : static_cast<uint64_t>(v) << 1);
  }
  void text(const std::string& s) {
    varint(s.size());
    b += s;
  }
  void u32le(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<int>(v >> (8 * i)));
  }
  void stream(const Bytes& s) {
    varint(s.b.size());
    b += s.b;
  }
};

std::string payload(const Recording& r) {
  Bytes p, frames, kinds, xs, ys, words;
  p.u8(1);
  p.u8((r.has_header ? 1 : 0) | (r.has_file ? 2 : 0));
  if (r.has_header) {
    p.text(r.program), p.text(r.version), p.text(r.depth);
    p.varint(static_cast<uint64_t>(r.width)), p.varint(static_cast<uint64_t>(r.height)),
        p.varint(static_cast<uint64_t>(r.refresh));
  }
  if (r.has_file) p.varint(static_cast<uint64_t>(r.file_bytes)), p.u32le(r.file_crc);
  p.varint(r.actions.size());
  long frame = 0, x = 0, y = 0;
  for (const Action& a : r.actions) {
    frames.varint(static_cast<uint64_t>(a.frame - frame));
    frame = a.frame;
    kinds.u8(a.kind | a.flags);
    if (a.kind == move || ((a.kind == press || a.kind == release) && (a.flags & at_or_system))) {
      xs.zigzag(a.x - x), ys.zigzag(a.y - y);
      x = a.x, y = a.y;
    }
    if (a.kind == key || a.kind == keydown || a.kind == keyup || a.kind == capture)
      words.text(a.word);
    if (a.kind == keydown && (a.flags & with_layout)) words.u8(a.plain), words.u8(a.shifted);
  }
  p.stream(frames), p.stream(kinds), p.stream(xs), p.stream(ys), p.stream(words);
  p.u32le(static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(p.b.data()), static_cast<uInt>(p.b.size()))));
  return p.b;
}

bool deflate_raw(const std::string& in, std::string* out) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out->resize(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  int result = deflate(&z, Z_FINISH);
  out->resize(z.total_out);
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

std::string base64url(const std::string& in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(in[i + 1])) << 8 |
                 static_cast<uint8_t>(in[i + 2]);
    for (int k = 3; k >= 0; --k) out += table[v >> (6 * k) & 63];
  }
  if (size_t left = in.size() - i) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << 16 |
                 (left == 2 ? static_cast<uint32_t>(static_cast<uint8_t>(in[i + 1])) << 8 : 0);
    out += table[v >> 18 & 63];
    out += table[v >> 12 & 63];
    if (left == 2) out += table[v >> 6 & 63];
  }
  return out;
}

// The recording as text: a regular file within the bound, as the programs read scripts.
std::string read_recording(const char* path, std::string* text) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot read the recording ") + path + ": " + std::strerror(errno);
  struct stat st;
  std::string problem;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = std::string("the recording ") + path + " is not a regular file";
  } else {
    std::vector<char> buffer(static_cast<size_t>(std::min(st.st_size, max_recording_bytes)) + 1);
    size_t got = 0;
    while (got < buffer.size()) {
      ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (static_cast<off_t>(got) > max_recording_bytes)
      problem = std::string("the recording ") + path + " is larger than 64 MiB";
    else
      text->assign(buffer.data(), got);
  }
  ::close(fd);
  return problem;
}

// The page of the site for the program, after the base.
std::string page_address(std::string base, const std::string& program) {
  std::string page = program == "maze_fullscreen" ? "fullscreen.html" : "index.html";
  if (base.size() >= 5 && base.compare(base.size() - 5, 5, ".html") == 0) return base;
  if (base.empty() || base.back() != '/') base += '/';
  return base + page;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = KORVATH_SITE_URL;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(usage_text, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("walk_link 1.0");
      return 0;
    }
    if (arg == "--base") {
      if (i + 1 >= argc) return usage_error("--base needs a URL");
      base = argv[++i];
      // The address the link begins with: a web address of its own, without a fragment.
      bool web = base.rfind("https://", 0) == 0 || base.rfind("http://", 0) == 0;
      bool plain = std::none_of(base.begin(), base.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '#' || c == 0x7F;
      });
      if (!web || !plain)
        return usage_error("--base needs an http:// or https:// address without blanks or '#'");
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return usage_error("unknown option '" + arg + "'");
    } else {
      words.push_back(arg);
    }
  }
  if (words.size() != 1) return usage_error("one recording is needed");
  std::string text;
  std::string problem = read_recording(words[0].c_str(), &text);
  if (!problem.empty()) return fail(problem);
  Recording r;
  problem = parse_recording(text, &r);
  if (!problem.empty()) return fail(words[0] + " " + problem);
  if (r.actions.empty()) return fail(words[0] + " holds no walk: nothing was recorded");
  std::string packed;
  if (!deflate_raw(payload(r), &packed)) return fail("zlib could not compress the walk");
  std::string fragment = "walk=v1." + base64url(packed);
  if (fragment.size() > max_fragment)
    return fail("the walk is too long for a link: " + std::to_string(fragment.size()) +
                " characters, where the page takes 65536 at most");
  std::printf("%s#%s\n", page_address(base, r.program).c_str(), fragment.c_str());
  return 0;
}
