// ToAscii: the host's layout where it knows one, else a US layout (core's key tables).
#include "platform/standin/core/core.h"
#include "platform/standin/core/host.h"
#include "platform/windows.h"

using namespace stand_in;

// Shift comes from the given key-state array (bit 7 of VK_SHIFT or either shift key); Caps
// Lock (bit 0 of VK_CAPITAL) turns letters the other way, as on the platform.
int ToAscii(UINT virtual_key, UINT, const BYTE* key_state, WORD* chars, UINT) {
  count_call("ToAscii");
  if (!chars) return 0;
  bool shift =
      key_state && ((key_state[VK_SHIFT] | key_state[VK_LSHIFT] | key_state[VK_RSHIFT]) & 0x80);
  bool letter = virtual_key >= 'A' && virtual_key <= 'Z';
  bool caps = key_state && (key_state[VK_CAPITAL] & 0x01);
  int c = host().layout_character(virtual_key, letter && caps ? !shift : shift);
  if (c < 0) c = us_layout_character(virtual_key, letter && caps ? !shift : shift);
  if (c <= 0) return 0;
  chars[0] = static_cast<WORD>(c & 0xFF);
  return 1;
}
