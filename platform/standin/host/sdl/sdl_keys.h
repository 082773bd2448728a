// The SDL2 host's keyboard: SDL keys to the platform's virtual-key codes, and the character
// the user's keyboard layout types for a virtual key (for ToAscii).
#pragma once

#include <SDL.h>

#include "platform/windows.h"

namespace stand_in {

// The virtual key of an SDL key, 0 when the system has no use for it. Letters follow the
// layout (the key that types 'q' is VK 'Q' wherever it sits), as on the platform; everything
// else follows the key's position. The keypad gives digits with Num Lock on and the
// navigation keys with it off.
UINT virtual_key_of(SDL_Scancode scancode, SDL_Keycode key, bool num_lock);

// Whether the platform reports this key as a system key (Alt held, Alt itself or F10).
bool is_system_key(UINT virtual_key, bool alt_held, bool ctrl_held);

// What a key does when it belongs to the host alone, never reaching the program: Alt+Enter
// toggles full screen, Alt+S and PrintScreen take a screenshot.
enum class HostKey { none, toggle_full_screen, screenshot };
HostKey host_key_of(SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers);

// The character (Western 8-bit code page) the current layout types for the key, with Shift
// when `shift`, or -1 when SDL's layout does not tell (the caller then uses a US layout).
int layout_character_of(UINT virtual_key, bool shift);

}  // namespace stand_in
