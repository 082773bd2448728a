// Reading the headless host's script (grammar in headless_host.h). A bad line is reported and
// skipped, never fatal: the rest of the run still means something.
#include "platform/standin/host/headless/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/standin/core/core.h"

namespace stand_in {

namespace {

// Capture names become file names in the capture folder: no separators, no hidden files.
bool safe_capture_name(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.' || name[0] == '-') return false;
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
    *virtual_key = UINT(code);
    return true;
  }
  return (*virtual_key = key_from_name(k)) != 0;
}

// One line's words (already without the comment) into an action; "" when it is good.
std::string parse_words(const std::vector<std::string>& w, ScriptAction* a) {
  using Kind = ScriptAction::Kind;
  if (!parse_number(w[0], 0, 1000000000L, &a->frame))
    return "'" + w[0] + "' is not a frame number (0 or more)";
  if (w.size() < 2) return "an action is missing after the frame number";
  const std::string& action = w[1];
  size_t wanted = 2;
  if (action == "move") {
    wanted = 4;
    long x = 0, y = 0;
    if (w.size() < 4 || !parse_number(w[2], -32768, 65535, &x) ||
        !parse_number(w[3], -32768, 65535, &y))
      return "move needs two pixel coordinates: move X Y";
    a->kind = Kind::move;
    a->x = int(x);
    a->y = int(y);
  } else if (action == "press" || action == "release") {
    wanted = 3;
    if (w.size() < 3 || !parse_button(w[2], &a->left))
      return action + " needs a button: left or right";
    a->kind = action == "press" ? Kind::press : Kind::release;
    if (w.size() > 3) {
      // A recording says where the button went when the pointer had not moved there first.
      long x = 0, y = 0;
      wanted = 5;
      if (w.size() < 5 || !parse_number(w[3], -32768, 65535, &x) ||
          !parse_number(w[4], -32768, 65535, &y))
        return action + " takes a place as two pixel coordinates: " + action + " " + w[2] + " X Y";
      a->at = true;
      a->x = int(x);
      a->y = int(y);
    }
  } else if (action == "keydown" || action == "keyup") {
    if (w.size() < 3 || !parse_key_name(w[2], &a->virtual_key))
      return action + " needs a key: a letter, a digit, a key name or VK1 to VK254";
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
        a->layout_plain = int(plain);
        a->layout_shifted = int(shifted);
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
    if (k.size() == 1) {
      if (!key_for_character(k[0], &a->virtual_key, &a->shift))
        return "no key types '" + k + "'";
    } else if ((a->virtual_key = key_from_name(k)) == 0) {
      return "unknown key name '" + k + "'";
    }
    a->kind = Kind::key;
  } else if (action == "capture") {
    wanted = 3;
    if (w.size() < 3 || !safe_capture_name(w[2]))
      return "capture needs a name of letters, digits, '_', '-' and '.'";
    a->kind = Kind::capture;
    a->name = w[2];
  } else if (action == "close") {
    a->kind = Kind::close;
  } else if (action == "deactivate") {
    a->kind = Kind::deactivate;
  } else if (action == "activate") {
    a->kind = Kind::activate;
  } else {
    return "unknown action '" + action + "'";
  }
  if (w.size() > wanted) return "unexpected '" + w[wanted] + "' after the action";
  return "";
}

}  // namespace

std::vector<ScriptAction> parse_script(const std::string& text,
                                       std::vector<ScriptProblem>* problems) {
  std::vector<ScriptAction> actions;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) {
      // A comment starts at a word beginning with '#', except where `key #` names the key.
      if (word[0] == '#' && !(w.size() == 2 && w[1] == "key")) break;
      w.push_back(word);
    }
    if (w.empty()) continue;
    ScriptAction a;
    a.line = number;
    std::string problem = parse_words(w, &a);
    if (!problem.empty()) {
      if (problems) problems->push_back({number, problem});
      continue;
    }
    actions.push_back(a);
  }
  std::stable_sort(actions.begin(), actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
  return actions;
}

}  // namespace stand_in
