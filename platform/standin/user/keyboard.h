// Key tables shared by ToAscii and the headless host's script: scan codes, key names, and
// which key (with or without Shift) types a character on a US layout. Internal to platform/.
#pragma once

#include <string>

#include "platform/windows.h"

namespace stand_in {

// Set 1 scan code of a key (0 when unknown).
UINT scan_code_of(UINT virtual_key);
// A key name such as LEFT, F1, NUMPAD5, RETURN (any case); 0 when unknown.
UINT key_from_name(const std::string& name);
// The key typing `c` on a US layout; false when no key types it.
bool key_for_character(char c, UINT* virtual_key, bool* shift);
// The character a key types on a US layout, or 0.
int us_layout_character(UINT virtual_key, bool shift);

}  // namespace stand_in
