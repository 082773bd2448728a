// Key tables shared by ToAscii and the headless host's script: key names, scan codes, and
// which key (with or without Shift) types a character on a US layout.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/standin/core/core.h"

namespace stand_in {

namespace {

// Fixed tables tie virtual keys to names, scan codes and characters, and each function searches
// them in one direction. Letters, digits, function keys and keypad digits are mostly computed from
// their ranges, and the tables cover the rest. No state is kept between calls. A script's key can
// thus be found by name or by the character it types, and its scan code and character looked up
// from the virtual key. Where several entries match, the first one wins, so the order of the
// tables counts.
struct Punctuation {
  UINT vk;
  char plain, shifted;
};

// The US layout's punctuation keys.
constexpr Punctuation us_punctuation[] = {{VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},
                                          {VK_OEM_COMMA, ',', '<'},  {VK_OEM_MINUS, '-', '_'},
                                          {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                                          {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},
                                          {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},
                                          {VK_OEM_7, '\'', '"'},     {VK_OEM_102, '\\', '|'},
                                          {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},
                                          {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},
                                          {VK_DIVIDE, '/', '/'},     {VK_SPACE, ' ', ' '},
                                          {VK_RETURN, 13, 13},       {VK_BACK, 8, 8},
                                          {VK_ESCAPE, 27, 27},       {VK_TAB, 9, 9}};

// The position is the digit: ')' at 0 belongs to key 0 and '(' at 9 to key 9. It is read both
// ways, by position and by searching for the character.
constexpr char shifted_digits[] = ")!@#$%^&*(";

struct NamedKey {
  const char* name;
  UINT vk;
};

// Names must be in capitals, since key_from_name() raises its input before comparing. Of several
// names for one key, key_name() gives the first, so VK_RETURN is written RETURN, never ENTER.
constexpr NamedKey named_keys[] = {
    {"LEFT", VK_LEFT},         {"RIGHT", VK_RIGHT},     {"UP", VK_UP},
    {"DOWN", VK_DOWN},         {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},
    {"ESCAPE", VK_ESCAPE},     {"ESC", VK_ESCAPE},      {"SPACE", VK_SPACE},
    {"SHIFT", VK_SHIFT},       {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},
    {"ALT", VK_MENU},          {"MENU", VK_MENU},       {"TAB", VK_TAB},
    {"BACK", VK_BACK},         {"BACKSPACE", VK_BACK},  {"CAPITAL", VK_CAPITAL},
    {"CAPSLOCK", VK_CAPITAL},  {"PRIOR", VK_PRIOR},     {"PAGEUP", VK_PRIOR},
    {"NEXT", VK_NEXT},         {"PAGEDOWN", VK_NEXT},   {"END", VK_END},
    {"HOME", VK_HOME},         {"INSERT", VK_INSERT},   {"DELETE", VK_DELETE},
    {"MULTIPLY", VK_MULTIPLY}, {"ADD", VK_ADD},         {"SUBTRACT", VK_SUBTRACT},
    {"DECIMAL", VK_DECIMAL},   {"DIVIDE", VK_DIVIDE}};

struct ScanCode {
  UINT vk;
  UINT scan;
};

// Some codes stand for two keys, such as 0x35 for VK_OEM_2 and VK_DIVIDE, so the table cannot be
// read backwards from code to key. F11 and F12 are listed because their codes do not follow on
// from F10.
constexpr ScanCode special_scans[] = {
    {VK_ESCAPE, 0x01},      {VK_OEM_MINUS, 0x0C},   {VK_OEM_PLUS, 0x0D},    {VK_BACK, 0x0E},
    {VK_TAB, 0x0F},         {VK_OEM_4, 0x1A},       {VK_OEM_6, 0x1B},       {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D},     {VK_OEM_1, 0x27},       {VK_OEM_7, 0x28},       {VK_OEM_3, 0x29},
    {VK_SHIFT, 0x2A},       {VK_LSHIFT, 0x2A},      {VK_RSHIFT, 0x36},      {VK_OEM_5, 0x2B},
    {VK_OEM_COMMA, 0x33},   {VK_OEM_PERIOD, 0x34},  {VK_OEM_2, 0x35},       {VK_MULTIPLY, 0x37},
    {VK_MENU, 0x38},        {VK_SPACE, 0x39},       {VK_CAPITAL, 0x3A},     {VK_SUBTRACT, 0x4A},
    {VK_ADD, 0x4E},         {VK_DECIMAL, 0x53},     {VK_OEM_102, 0x56},     {VK_DIVIDE, 0x35},
    {VK_HOME, 0x47},        {VK_UP, 0x48},          {VK_PRIOR, 0x49},       {VK_LEFT, 0x4B},
    {VK_RIGHT, 0x4D},       {VK_END, 0x4F},         {VK_DOWN, 0x50},        {VK_NEXT, 0x51},
    {VK_INSERT, 0x52},      {VK_DELETE, 0x53},      {VK_NUMPAD0, 0x52},     {VK_NUMPAD0 + 1, 0x4F},
    {VK_NUMPAD0 + 2, 0x50}, {VK_NUMPAD0 + 3, 0x51}, {VK_NUMPAD0 + 4, 0x4B}, {VK_NUMPAD0 + 5, 0x4C},
    {VK_NUMPAD0 + 6, 0x4D}, {VK_NUMPAD0 + 7, 0x47}, {VK_NUMPAD0 + 8, 0x48}, {VK_NUMPAD0 + 9, 0x49},
    {VK_F1 + 10, 0x57},     {VK_F12, 0x58}};

// Letters in the order of their scan codes, row by row.
constexpr const char* letter_rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Runs parallel to letter_rows. 'S' is at place 1 of the second row, so its code is 0x1E + 1 =
// 0x1F.
constexpr UINT letter_row_start[] = {0x10, 0x1E, 0x2C};

}  // namespace

// Returns 0 for a key it does not know.
UINT scan_code_of(UINT vk) {
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  // The 0 key sits to the right of 9 (0x0A), so it breaks the run that starts at 1.
  if (vk == '0') return 0x0B;
  if (vk >= 'A' && vk <= 'Z') {
    for (int row = 0; row < 3; ++row)
      if (const char* p = std::strchr(letter_rows[row], static_cast<int>(vk)))
        return letter_row_start[row] + static_cast<UINT>(p - letter_rows[row]);
  }
  // Covers F1 to F10, 0x3B to 0x44.
  if (vk >= VK_F1 && vk < VK_F1 + 10) return 0x3B + (vk - VK_F1);
  for (const ScanCode& s : special_scans)
    if (s.vk == vk) return s.scan;
  return 0;
}

// Upper and lower case are alike, and 0 means no such key. A single letter or digit is not a name
// here; key_for_character() finds those.
UINT key_from_name(const std::string& name) {
  std::string upper;
  // The cast is needed because toupper() is undefined for negative values other than EOF.
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const NamedKey& k : named_keys)
    if (upper == k.name) return k.vk;
  // Reads the one or two digits after a prefix, or gives -1. For "F" with 1 to 12, "F12" gives 12,
  // while "F", "F13" and "F1X" give -1.
  auto number_after = [&](const char* prefix, int low, int high) -> int {
    size_t n = std::strlen(prefix);
    // The limit of two digits also keeps the sum below from overflowing.
    if (upper.compare(0, n, prefix) != 0 || upper.size() == n || upper.size() > n + 2) return -1;
    int v = 0;
    for (size_t i = n; i < upper.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return -1;
      v = v * 10 + (upper[i] - '0');
    }
    return v >= low && v <= high ? v : -1;
  };
  if (int f = number_after("F", 1, 12); f >= 0) return VK_F1 + static_cast<UINT>(f - 1);
  if (int d = number_after("NUMPAD", 0, 9); d >= 0) return VK_NUMPAD0 + static_cast<UINT>(d);
  return 0;
}

// The name returned leads back to the same key through key_from_name(); a key without a name gives
// an empty string.
std::string key_name(UINT vk) {
  for (const NamedKey& k : named_keys)
    if (k.vk == vk) return k.name;
  if (vk >= VK_F1 && vk < VK_F1 + 12) return "F" + std::to_string(vk - VK_F1 + 1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return "NUMPAD" + std::to_string(vk - VK_NUMPAD0);
  return "";
}

// Writes to vk and shift only when it returns true.
bool key_for_character(char c, UINT* vk, bool* shift) {
  if (c >= 'a' && c <= 'z') return *vk = static_cast<UINT>(c - 'a' + 'A'), *shift = false, true;
  if (c >= 'A' && c <= 'Z') return *vk = static_cast<UINT>(c), *shift = true, true;
  if (c >= '0' && c <= '9') return *vk = static_cast<UINT>(c), *shift = false, true;
  // strchr() also finds the closing null, so without the test of c a null character would count as
  // an eleventh digit key.
  if (const char* p = std::strchr(shifted_digits, c); p && c)
    return *vk = static_cast<UINT>('0' + (p - shifted_digits)), *shift = true, true;
  for (const Punctuation& p : us_punctuation) {
    // These keys repeat characters that another key types, as VK_DIVIDE does the '/' of VK_OEM_2.
    // Skipping them makes the answer independent of their place in the table.
    if (p.vk == VK_OEM_102 || (p.vk >= VK_MULTIPLY && p.vk <= VK_DIVIDE)) continue;
    // Tested first, so keys that type the same with and without Shift, such as VK_RETURN, are
    // reported without it.
    if (p.plain == c) return *vk = p.vk, *shift = false, true;
    if (p.shifted == c) return *vk = p.vk, *shift = true, true;
  }
  return false;
}

// Gives 0 for a key that types nothing, such as an arrow. Keypad digits ignore Shift.
int us_layout_character(UINT vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z')
    return shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? shifted_digits[vk - '0'] : static_cast<int>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
  for (const Punctuation& p : us_punctuation)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

}  // namespace stand_in
