// Captures of what the display shows, through libpng (not in the browser): NAME.png in colour
// and NAME.raw, the displayed bytes.
#pragma once

#include <string>

#include "platform/standin/core/core.h"

namespace stand_in {

// False, with a reason in *error, when a file cannot be written.
bool write_png(const std::string& path, const Picture& picture, std::string* error);
bool write_raw(const std::string& path, const Picture& picture, std::string* error);

}  // namespace stand_in
