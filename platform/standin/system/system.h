// The stand-in's system calls as the rest of the stand-in reaches them: DirectSound's reset
// and state. The calls themselves (multimedia files, local heap, DirectSound) are declared in
// platform/windows.h and platform/dsound.h. Internal to platform/standin/.
#pragma once

namespace stand_in {

void reset_sound();
bool sound_device_alive();  // created and not yet released

}  // namespace stand_in
