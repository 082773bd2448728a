// SDL keys to virtual-key codes, and characters from SDL's keyboard layout (see sdl.h).
// One table by key position; letters alone are looked up by the symbol the layout gives.
#include "platform/standin/host/sdl/sdl.h"

namespace stand_in {

namespace {

constexpr UINT vk_f10 = VK_F1 + 9;

struct PositionKey {
  SDL_Scancode scancode;
  UINT vk;
};

constexpr PositionKey position_keys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
};

// The keypad without Num Lock: the navigation key printed under each digit (5 has none here).
constexpr UINT keypad_navigation[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                        0,         VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};

// SDL numbers the keypad 1..9 then 0.
int keypad_digit(SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_KP_0) return 0;
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return 1 + (scancode - SDL_SCANCODE_KP_1);
  return -1;
}

// A Latin-1 letter's capital (the letters of the Western page that have one there).
int upper_latin1(int c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}

}  // namespace

UINT virtual_key_of(SDL_Scancode scancode, SDL_Keycode key, bool num_lock) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<UINT>('A' + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<UINT>('1' + (scancode - SDL_SCANCODE_1));
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return VK_F1 + static_cast<UINT>(scancode - SDL_SCANCODE_F1);
  if (int digit = keypad_digit(scancode); digit >= 0)
    return num_lock ? VK_NUMPAD0 + static_cast<UINT>(digit) : keypad_navigation[digit];
  if (scancode == SDL_SCANCODE_KP_PERIOD) return num_lock ? VK_DECIMAL : VK_DELETE;
  for (const PositionKey& k : position_keys)
    if (k.scancode == scancode) return k.vk;
  return 0;
}

bool is_system_key(UINT virtual_key, bool alt_held, bool ctrl_held) {
  if (virtual_key == VK_MENU || virtual_key == vk_f10) return true;
  return alt_held && !ctrl_held;
}

HostKey host_key_of(SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers) {
  if (scancode == SDL_SCANCODE_PRINTSCREEN) return HostKey::screenshot;
  // Alt with Ctrl is AltGr on many layouts: those keys type characters.
  if (!(modifiers & KMOD_ALT) || (modifiers & KMOD_CTRL)) return HostKey::none;
  if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)
    return HostKey::toggle_full_screen;
  if (key == SDLK_s) return HostKey::screenshot;
  if (key == SDLK_f) return HostKey::switch_way;
  return HostKey::none;
}

int layout_character_of(UINT virtual_key, bool shift) {
  // The key that gives this virtual key now, and the symbol the layout puts on it.
  for (int s = SDL_SCANCODE_UNKNOWN + 1; s < SDL_NUM_SCANCODES; ++s) {
    auto scancode = static_cast<SDL_Scancode>(s);
    SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    if (virtual_key_of(scancode, key, true) != virtual_key) continue;
    // Keypad and function keys have no character of the layout's own.
    if (key <= 0 || key & SDLK_SCANCODE_MASK) return -1;
    int c = static_cast<int>(key);
    if (c < 0x20 && c != '\r' && c != '\b' && c != '\t' && c != 27) return -1;
    if (c > 0xFF || (c >= 0x7F && c < 0xA0)) return -1;
    if (!shift) return c;
    // SDL's symbol is the unshifted one: Shift is known only for letters.
    int upper = upper_latin1(c);
    return upper != c ? upper : -1;
  }
  return -1;
}

}  // namespace stand_in
