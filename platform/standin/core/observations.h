// What the stand-in records for tests to read back (platform/testing.h): message boxes,
// captures, frames, windows made, and (only once a test has reset the stand-in) every
// message that reached a window procedure. Internal to platform/.
#pragma once

#include <vector>

#include "platform/testing.h"

namespace stand_in {

struct Observations {
  // Logging every message only pays off in tests; a long interactive run would grow it forever.
  bool log_messages = false;
  std::vector<stand_in_testing::LoggedMessage> message_log;
  std::vector<stand_in_testing::MessageBoxRecord> message_boxes;
  std::vector<stand_in_testing::Capture> captures;
  int frames_shown = 0;
  int windows_created = 0;
};

Observations& observations();

// State the parts keep that tests read.
bool pointer_visible_now();
HCURSOR cursor_now();
bool sound_device_alive();

}  // namespace stand_in
