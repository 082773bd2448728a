// DirectSound: a device that can be created, given the normal cooperative level and released,
// and plays nothing. The desktop's sound setting can make it absent or refuse the level.
//
// Fault names: "DirectSoundCreate" and "DirectSound.SetCooperativeLevel" (DirectDraw has a
// SetCooperativeLevel of its own). Devices are kept in a record (system.h) so that a reset can
// forget them without freeing memory a test might still release.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/dsound.h"
#include "platform/standin/core/core.h"
#include "platform/standin/system/system.h"

namespace stand_in {

SoundDevices& sound_devices() {
  static SoundDevices r;
  return r;
}

namespace {

class SoundDevice final : public IDirectSound {
 public:
  HRESULT SetCooperativeLevel(HWND, DWORD) override {
    HRESULT code;
    if (injected("DirectSound.SetCooperativeLevel", &code)) return code;
    if (desktop().settings.sound == SoundSetting::refuse) return DSERR_ALLOCATED;
    return DS_OK;
  }

  ULONG Release() override {
    count_call("DirectSound.Release");
    if (--references_ > 0) return references_;
    SoundDevices& r = sound_devices();
    std::erase(r.all, this);
    std::erase(r.counted, this);
    delete this;
    return 0;
  }

 private:
  ~SoundDevice() = default;
  ULONG references_ = 1;
};

}  // namespace

}  // namespace stand_in

using namespace stand_in;

HRESULT DirectSoundCreate(const void*, LPDIRECTSOUND* sound, void*) {
  count_call("DirectSoundCreate");
  if (!sound) return DSERR_NODRIVER;
  *sound = nullptr;
  HRESULT code;
  if (fault_due("DirectSoundCreate", &code)) return code;
  if (desktop().settings.sound == SoundSetting::absent) return DSERR_NODRIVER;
  auto* device = new SoundDevice;
  sound_devices().all.push_back(device);
  sound_devices().counted.push_back(device);
  *sound = device;
  return DS_OK;
}
