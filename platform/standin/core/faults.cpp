// The mechanisms every part of the stand-in shares with the tests: fault injection, call counts
// and the record of what tests observe (see core.h). The tests' control surface
// (platform/testing.h) asks for the faults and reads the rest.
#include <map>
#include <string>
#include <vector>

#include "platform/standin/core/core.h"

namespace stand_in {

CallRecord& call_record() {
  static CallRecord r;
  return r;
}

Observations& observations() {
  static Observations o;
  return o;
}

bool fault_due(const char* name, HRESULT* code) {
  std::vector<Fault>& faults = call_record().faults;
  if (faults.empty() || !name) return false;
  for (size_t i = 0; i < faults.size(); ++i) {
    if (faults[i].name != name) continue;
    if (code) *code = faults[i].code;
    if (!faults[i].always) faults.erase(faults.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

void count_call(const char* name) {
  // Only tests read the counts, and only after their reset has turned recording on: a
  // program's run counts nothing, which spares every frame its lookups.
  if (!observations().recording) return;
  auto& counts = call_record().counts;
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

}  // namespace stand_in
