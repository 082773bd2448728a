// The test-only control surface (platform/testing.h) over the stand-in's parts.
#include "platform/testing.h"

#include "platform/standin/host/headless/headless_host.h"
#include "platform/standin/core/lifecycle.h"
#include "platform/standin/core/observations.h"
#include "platform/standin/user/user.h"

namespace stand_in_testing {

using namespace stand_in;

namespace {

// The user when the host in use is not the headless one (it then has no user of its own).
ScriptedUser& user() {
  // The fallback lives until the process ends, so a reset does not renew it. The headless user is
  // looked up on each call because a reset installs a new host.
  static ScriptedUser fallback;
  ScriptedUser* u = headless_user();
  return u ? *u : fallback;
}

}  // namespace

void reset(const DesktopSettings& settings, const std::string& script,
           const std::string& capture_dir) {
  // Nothing here runs a window procedure: the old windows just go.
  reset_window_system();
  reset_message_queue();
  reset_cursors();
  reset_sound();
  reset_faults_and_counts();
  observations() = Observations{};
  // Must follow the assignment above, which sets this flag back to false along with the emptied
  // records.
  observations().log_messages = true;
  reset_desktop(settings);
  HeadlessOptions options;
  options.script = script;
  options.capture_dir = capture_dir;
  install_host(make_headless_host(options));
  run_reset_listeners();
}

// Faults for one name are used in the order added. With one-time codes A then B for "Flip", the
// first Flip returns A, the second B, and the third runs normally. An `always` fault is never used
// up and hides later ones of its name. A reset drops them all, so add faults after it.
void fail_call(const std::string& name, HRESULT code, bool always) {
  add_fault(name, code, always);
}

// Call counts stay; only a reset clears both.
void clear_faults() { clear_all_faults(); }

int call_count(const std::string& name) { return counted_calls(name); }

// Returned by value, so a list a test holds is unchanged by later calls or a reset.
std::vector<MessageBoxRecord> message_boxes() { return observations().message_boxes; }
std::vector<LoggedMessage> message_log() { return observations().message_log; }
int frames_shown() { return observations().frames_shown; }
std::vector<Capture> captures() { return observations().captures; }

void user_move(int x, int y) { user().move(x, y); }
void user_button(bool left, bool down) { user().button(left, down); }
void user_key(UINT virtual_key, bool shift, bool repeat) {
  // A repeat goes through key_down alone, and shift is not used on this path.
  if (repeat) {
    user().key_down(virtual_key, true);
    return;
  }
  user().key(virtual_key, shift);
}
void user_key_down(UINT virtual_key, bool repeat) { user().key_down(virtual_key, repeat); }
void user_key_up(UINT virtual_key) { user().key_up(virtual_key); }
// Close and focus are posted directly, without going through the scripted user.
void user_close() { post_user_close(); }
void user_focus(bool gained) { post_focus(gained); }

bool pointer_visible() { return pointer_visible_now(); }
HCURSOR current_cursor() { return cursor_now(); }
bool sound_device_exists() { return sound_device_alive(); }
bool main_window_alive() { return main_window() != nullptr; }
int windows_created() { return observations().windows_created; }

}  // namespace stand_in_testing
