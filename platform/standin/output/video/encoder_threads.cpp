// The threads an encoder may use (see video_encoders.h).
#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/standin/output/video/video_encoders.h"

namespace stand_in {

int encoder_threads(bool paced) {
  // The cores this process may run on (fewer than the machine's in a container or under
  // taskset).
  cpu_set_t set;
  int cores = sched_getaffinity(0, sizeof set, &set) == 0
                  ? CPU_COUNT(&set)
                  : static_cast<int>(std::thread::hardware_concurrency());
  return paced ? std::clamp(cores - 1, 1, 4) : std::clamp(cores, 1, 8);
}

}  // namespace stand_in
