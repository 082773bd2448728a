// The test-only control surface (platform/testing.h) over the stand-in's parts: it reads and
// steers their records directly, so that none of this is in the programs.
#include "platform/testing.h"

#include "platform/standin/core/host.h"
#include "platform/standin/ddraw/ddraw.h"
#include "platform/standin/host/headless/headless_host.h"
#include "platform/standin/system/system.h"
#include "platform/standin/testing/reset.h"
#include "platform/standin/user/host_input.h"
#include "platform/standin/user/user.h"

namespace stand_in_testing {

using namespace stand_in;

namespace {

// The user when the host in use is not the headless one (it then has no user of its own).
ScriptedUser& user() {
  // The headless user is looked up on every call, because reset() installs a new host. The
  // fallback is static so that the returned reference stays valid.
  static ScriptedUser fallback;
  ScriptedUser* u = headless_user();
  return u ? *u : fallback;
}

}  // namespace

void reset(const DesktopSettings& settings, const std::string& script,
           const std::string& capture_dir) {
  // This must come before recording is switched on: it replaces the whole Observations record,
  // which would turn the flag off again.
  reset_all_parts(settings);
  // From here on the stand-in keeps what tests read back.
  observations().recording = true;
  HeadlessOptions options;
  options.script = parse_script(script);
  report_script_problems(options.script, "script");
  options.capture_dir = capture_dir;
  // Installed last, over parts already at their start; the options are moved from here, so the
  // script's problems are reported above.
  install_host(make_headless_host(std::move(options)));
}

void fail_call(const std::string& name, HRESULT code, bool always) {
  // Faults add up in the order given until clear_faults() or a reset empties the list; call counts
  // are untouched by clearing.
  call_record().faults.push_back({name, code, always});
}

void clear_faults() { call_record().faults.clear(); }

int call_count(const std::string& name) {
  const auto& counts = call_record().counts;
  // Looked up with find, so asking about a call never made gives 0 without adding an entry.
  auto it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}

std::vector<MessageBoxRecord> message_boxes() { return observations().message_boxes; }
std::vector<LoggedMessage> message_log() { return observations().message_log; }
int frames_shown() { return observations().frames_shown; }
std::vector<Capture> captures() { return observations().captures; }

void user_move(int x, int y) { user().move(x, y); }
void user_button(bool left, bool down) { user().button(left, down); }
void user_key(UINT virtual_key, bool shift, bool repeat) {
  // A repeat is one more key-down with no release, and `shift` is ignored for it.
  if (repeat) {
    user().key_down(virtual_key, true);
    return;
  }
  user().key(virtual_key, shift);
}
void user_key_down(UINT virtual_key, bool repeat) { user().key_down(virtual_key, repeat); }
void user_key_up(UINT virtual_key) { user().key_up(virtual_key); }
// Goes straight to the queue, past the host and unrecorded; without a main window nothing is
// queued.
void user_close() { enqueue_close(); }
void user_focus(bool gained) { enqueue_focus(gained); }

bool pointer_visible() { return cursor_state().pointer_visible; }
HCURSOR current_cursor() { return cursor_state().current; }
bool sound_device_exists() { return !sound_devices().counted.empty(); }
bool main_window_alive() { return main_window() != nullptr; }
int windows_created() { return observations().windows_created; }
std::vector<std::string> files_asked_for() { return observations().files_asked_for; }

ExclusivePages exclusive_pages() {
  const DirectDrawDisplay& d = directdraw_display();
  ExclusivePages p;
  p.width = d.width;
  p.height = d.height;
  if (d.primary) {
    // Pointers into the display's own pages, not copies, so read them before a flip or reset. With
    // front 1, visible is page 1 and back is page 0.
    p.visible = d.pages[d.front].data();
    if (d.back) p.back = d.pages[1 - d.front].data();
  }
  p.lost = d.lost;
  return p;
}

DisplayModeRequest last_display_mode_request() { return directdraw_display().last_request; }

int directdraw_objects_alive() {
  const DirectDrawDisplay& d = directdraw_display();
  // Two objects, three surfaces and one palette give 6.
  return static_cast<int>(d.objects.size() + d.surfaces.size() + d.palettes.size());
}

}  // namespace stand_in_testing
