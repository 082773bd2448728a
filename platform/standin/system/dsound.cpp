// DirectSound: a device that can be created, given the normal cooperative level and released,
// and plays nothing. The desktop's sound setting can make it absent or refuse the level.
//
// Fault names: "DirectSoundCreate" and "DirectSound.SetCooperativeLevel" (DirectDraw has a
// SetCooperativeLevel of its own). Devices are kept in a registry so that a reset can forget
// them without freeing memory a test might still release.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/system/system.h"
#include "platform/dsound.h"

namespace stand_in {

namespace {

class SoundDevice;

struct SoundRegistry {
  std::vector<SoundDevice*> devices;  // owned; deleted by their last Release
  int alive = 0;                      // created since the reset and not yet released
};

SoundRegistry& sounds() {
  static SoundRegistry r;
  return r;
}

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
    auto& v = sounds().devices;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (counted_) --sounds().alive;
    delete this;
    return 0;
  }

  bool counted_ = true;

 private:
  ~SoundDevice() = default;
  ULONG references_ = 1;
};

}  // namespace

void reset_sound() {
  for (SoundDevice* d : sounds().devices) d->counted_ = false;
  sounds().alive = 0;
}

bool sound_device_alive() { return sounds().alive > 0; }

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
  sounds().devices.push_back(device);
  ++sounds().alive;
  *sound = device;
  return DS_OK;
}
