// The stand-in's system calls as the rest of the stand-in reaches them: DirectSound's state.
// The calls themselves (multimedia files, local heap, DirectSound) are declared in
// platform/windows.h and platform/dsound.h. Internal to platform/standin/.
#pragma once

#include <vector>

#include "platform/dsound.h"

namespace stand_in {

// DirectSound's devices (dsound.cpp).
struct SoundDevices {
  std::vector<IDirectSound*> all;      // owned; each deleted by its last Release
  std::vector<IDirectSound*> counted;  // made since the reset and not yet released
};
SoundDevices& sound_devices();

}  // namespace stand_in
