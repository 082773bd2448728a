// libFuzzer target: the script and recording reader on arbitrary bytes. What it gives must
// hold whatever the text: the actions sorted by frame, every frame within a day at the
// recorded rate, every capture name a safe file name, the reports bounded and free of control
// bytes; the text fed in pieces (split where the input's first byte says) reads as the whole;
// and the actions written back as lines read back as the same actions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/standin/core/core.h"
#include "platform/standin/output/recording.h"
#include "platform/standin/host/script.h"

namespace {

using stand_in::Script;
using stand_in::ScriptAction;
using Kind = ScriptAction::Kind;

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "script reader: %s %s\n", what, detail.c_str());
  std::abort();
}

bool safe_name(const std::string& name) {
  if (name.empty() || name.size() > stand_in::max_capture_name || name[0] == '.' || name[0] == '-')
    return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-' || c == '.'))
      return false;
  return true;
}

// The key of a keydown or keyup as a recording writes it.
std::string key_word(unsigned vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    return std::string(1, static_cast<char>(vk));
  std::string name = stand_in::key_name(vk);
  return name.empty() ? "VK" + std::to_string(vk) : name;
}

// The key of `key`: the character it types where that reads back as the same key and Shift.
std::string typed_key(const ScriptAction& a) {
  int c = stand_in::us_layout_character(a.virtual_key, a.shift);
  UINT vk = 0;
  bool shift = false;
  if (c > ' ' && c < 0x7F && stand_in::key_for_character(static_cast<char>(c), &vk, &shift) &&
      vk == a.virtual_key && shift == a.shift)
    return std::string(1, static_cast<char>(c));
  return stand_in::key_name(a.virtual_key);
}

std::string line_of(const Script& s, const ScriptAction& a) {
  std::string l = std::to_string(a.frame) + " ";
  std::string at = " " + std::to_string(a.x) + " " + std::to_string(a.y);
  switch (a.kind) {
    case Kind::move:
      return l + "move" + at;
    case Kind::press:
    case Kind::release:
      return l + (a.kind == Kind::press ? "press " : "release ") + (a.left ? "left" : "right") +
             (a.at ? at : "");
    case Kind::key:
      return l + "key " + typed_key(a);
    case Kind::key_down:
    case Kind::key_up:
      return l + (a.kind == Kind::key_down ? "keydown " : "keyup ") + key_word(a.virtual_key) +
             (a.repeat ? " repeat" : "") + (a.system ? " system" : "") +
             (a.layout ? " layout" + at : "");
    case Kind::capture:
      return l + "capture " + s.name_of(a);
    case Kind::close:
      return l + "close";
    case Kind::deactivate:
      return l + "deactivate";
    case Kind::activate:
      return l + "activate";
  }
  return l;
}

bool same(const Script& s, const ScriptAction& a, const Script& t, const ScriptAction& b) {
  bool place = a.kind == Kind::move || a.at || a.layout;
  return a.frame == b.frame && a.kind == b.kind && a.virtual_key == b.virtual_key &&
         a.left == b.left && a.at == b.at && a.shift == b.shift && a.repeat == b.repeat &&
         a.system == b.system && a.layout == b.layout && (!place || (a.x == b.x && a.y == b.y)) &&
         (a.kind != Kind::capture || s.name_of(a) == t.name_of(b));
}

void check(const Script& s, const std::string& what) {
  int hz = stand_in::recorded_refresh_hz(s.first_line);
  long limit = stand_in::max_script_seconds * (hz > 0 ? hz : 60);
  long last = 0;
  for (const ScriptAction& a : s.actions) {
    if (a.frame < last) fail("actions out of order", what);
    if (a.frame < 0 || a.frame > limit) fail("a frame out of range", std::to_string(a.frame));
    last = a.frame;
    if (a.kind == Kind::capture) {
      if (a.x < 0 || static_cast<size_t>(a.x) >= s.names.size()) fail("a capture without its name");
      if (!safe_name(s.name_of(a))) fail("an unsafe capture name", s.name_of(a));
    }
  }
  if (s.problems.size() > stand_in::max_reported_problems ||
      static_cast<long>(s.problems.size()) > s.bad_lines ||
      (s.bad_lines > static_cast<long>(s.problems.size()) &&
       s.problems.size() != stand_in::max_reported_problems))
    fail("problems miscounted", what);
  for (const stand_in::ScriptProblem& p : s.problems) {
    if (p.message.size() > 400) fail("a report too long", p.message.substr(0, 200));
    for (unsigned char c : p.message)
      if (c < 0x20 || c >= 0x7F) fail("a raw byte in a report", p.message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Script whole = stand_in::parse_script(text);
  check(whole, "whole");

  // In three pieces.
  stand_in::ScriptReader reader;
  size_t a = size ? data[0] % (size + 1) : 0;
  size_t b = a + (size > a ? data[size - 1] % (size - a + 1) : 0);
  reader.feed(text.data(), a);
  reader.feed(text.data() + a, b - a);
  reader.feed(text.data() + b, size - b);
  Script pieces = reader.finish();
  if (pieces.actions.size() != whole.actions.size() || pieces.bad_lines != whole.bad_lines ||
      pieces.first_line != whole.first_line)
    fail("pieces read otherwise than the whole");
  for (size_t i = 0; i < whole.actions.size(); ++i)
    if (!same(whole, whole.actions[i], pieces, pieces.actions[i]))
      fail("pieces read otherwise than the whole", line_of(whole, whole.actions[i]));

  // Written back (under the same first line where it is a comment, which may set the bound)
  // and read again.
  size_t start = whole.first_line.find_first_not_of(" \t\r");
  std::string written =
      start != std::string::npos && whole.first_line[start] == '#' ? whole.first_line + "\n" : "";
  for (const ScriptAction& action : whole.actions) written += line_of(whole, action) + "\n";
  Script again = stand_in::parse_script(written);
  if (again.actions.size() != whole.actions.size())
    fail("written back, the actions read otherwise", written.substr(0, 400));
  for (size_t i = 0; i < whole.actions.size(); ++i)
    if (!same(whole, whole.actions[i], again, again.actions[i]))
      fail("written back, an action reads otherwise", line_of(whole, whole.actions[i]));
  return 0;
}
