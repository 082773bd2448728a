// Start, reset and stop of the stand-in, and the mechanisms every part of it shares: fault
// injection, call counts, focus and reset listeners, and the record of what tests observe.
//
// Listener lists live in function-local statics so that parts may register from anywhere,
// even during static initialisation; registering the same function twice registers it once.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/host/host.h"
#include "platform/standin/core/lifecycle.h"
#include "platform/standin/core/observations.h"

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
  std::vector<void (*)(bool)> focus_listeners;
  std::vector<void (*)()> reset_listeners;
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
  auto& counts = shared().counts;
  auto it = counts.find(std::string_view(name));
  if (it == counts.end())
    counts.emplace(name, 1);
  else
    ++it->second;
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

void add_focus_listener(void (*listener)(bool active)) {
  auto& v = shared().focus_listeners;
  if (listener && std::find(v.begin(), v.end(), listener) == v.end()) v.push_back(listener);
}

void add_reset_listener(void (*listener)()) {
  auto& v = shared().reset_listeners;
  if (listener && std::find(v.begin(), v.end(), listener) == v.end()) v.push_back(listener);
}

void run_focus_listeners(bool active) {
  // A copy: a listener may register another one.
  std::vector<void (*)(bool)> v = shared().focus_listeners;
  for (auto* listener : v) listener(active);
}

void run_reset_listeners() {
  std::vector<void (*)()> v = shared().reset_listeners;
  for (auto* listener : v) listener();
}

void start_from_environment() {
  reset_desktop(settings_from_environment());
  install_host(host_from_environment());
}

}  // namespace stand_in
