// Where a recorded walk ends (see script_player.h).
#include "platform/standin/host/script_player.h"

namespace stand_in {

long take_walk_end(std::deque<ScriptAction>* actions) {
  using Kind = ScriptAction::Kind;
  size_t cut = actions->size();
  for (size_t i = actions->size(); i-- > 0;) {
    const ScriptAction& a = (*actions)[i];
    bool ends = a.kind == Kind::close || (a.kind == Kind::press && !a.left);
    // What may still come in after the walk ended, before the window went.
    bool after = ends || a.kind == Kind::move || a.kind == Kind::release ||
                 a.kind == Kind::key_up || a.kind == Kind::deactivate || a.kind == Kind::activate;
    if (!after) break;
    if (ends) cut = i;
  }
  if (cut == actions->size()) return -1;
  long frame = (*actions)[cut].frame;
  actions->resize(cut);
  return frame;
}

}  // namespace stand_in
