// Start and reset of the stand-in, and the mechanisms every part of it shares: fault
// injection, call counts and the record of what tests observe.
//
// The reset is one explicit list: a part that keeps state adds its reset to reset_all_parts.
#include <map>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/ddraw/ddraw.h"
#include "platform/standin/gdi/gdi.h"
#include "platform/standin/host/gif/gif.h"
#include "platform/standin/host/host.h"
#include "platform/standin/host/interrupt.h"
#include "platform/standin/host/output_file.h"
#include "platform/standin/host/recording.h"
#include "platform/standin/host/video/video.h"
#include "platform/standin/system/system.h"
#include "platform/standin/user/user.h"

namespace stand_in {

namespace {

struct Fault {
  std::string name;
  HRESULT code;
  bool always;
};

struct Shared {
  std::vector<Fault> faults;
  std::map<std::string, int, std::less<>> counts;
  Observations observations;
};

Shared& shared() {
  static Shared s;
  return s;
}

}  // namespace

Observations& observations() { return shared().observations; }

bool fault_due(const char* name, HRESULT* code) {
  std::vector<Fault>& faults = shared().faults;
  if (faults.empty() || !name) return false;
  for (size_t i = 0; i < faults.size(); ++i) {
    if (faults[i].name != name) continue;
    if (code) *code = faults[i].code;
    if (!faults[i].always) faults.erase(faults.begin() + long(i));
    return true;
  }
  return false;
}

void count_call(const char* name) {
  // Only tests read the counts, and only after their reset has turned recording on: a
  // program's run counts nothing, which spares every frame its lookups.
  if (!shared().observations.recording) return;
  auto& counts = shared().counts;
  auto it = counts.find(std::string_view(name));
  if (it == counts.end())
    counts.emplace(name, 1);
  else
    ++it->second;
}

bool injected(const char* name, HRESULT* code) {
  count_call(name);
  return fault_due(name, code);
}

int counted_calls(const std::string& name) {
  auto& counts = shared().counts;
  auto it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}

void add_fault(const std::string& name, HRESULT code, bool always) {
  shared().faults.push_back({name, code, always});
}

void clear_all_faults() { shared().faults.clear(); }

void reset_faults_and_counts() {
  shared().faults.clear();
  shared().counts.clear();
}

void reset_all_parts(const DesktopSettings& settings) {
  // Nothing here runs a window procedure: the old windows just go.
  reset_window_system();
  reset_message_queue();
  reset_cursors();
  reset_sound();
  reset_faults_and_counts();
  observations() = Observations{};
  reset_desktop(settings);
  reset_gdi_objects();
  reset_palette_manager();
  reset_wing();
  reset_directdraw();
  reset_recording();
  reset_gif();
  reset_video();
  reset_output_files();
  reset_interruptions();
}

bool start_from_environment() {
  reset_desktop(settings_from_environment());
  std::unique_ptr<Host> chosen = host_from_environment();
  if (!chosen) return false;
  install_host(std::move(chosen));
  start_outputs_from_environment();
  return true;
}

}  // namespace stand_in
