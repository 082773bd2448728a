// The sound device: opened with the display and closed at shutdown, never played. Its 256
// slots stay empty in this system, but closing still walks them as the device's owner must.
#include <algorithm>
#include <cstring>

#include "zorv/sound.h"
#include "zorv/backend.h"

SoundState sound_state;

void open_sound_device() {
  if (sound_state.sound_device != nullptr) close_sound_device();  // never two devices at once
  sound_state.sound_available = 0;
  LPDIRECTSOUND device = nullptr;
  if (DirectSoundCreate(nullptr, &device, nullptr) < 0 || device == nullptr) return;
  if (device->SetCooperativeLevel(frame_state.main_window, DSSCL_NORMAL) < 0) {
    device->Release();
    return;
  }
  sound_state.sound_device = device;
  sound_state.sound_available = 1;
}

void free_sound_slot_object(SoundSlotObject* object) {
  if (object == nullptr) return;
  int count = std::clamp(object->buffer_count, 0, static_cast<int>(SOUND_SLOT_BUFFER_CAPACITY));
  for (int i = 0; i < count; ++i) {
    if (object->buffers[i] != nullptr) {
      object->buffers[i]->Release();
      object->buffers[i] = nullptr;
    }
  }
  LocalFree(object);
}

void close_sound_device() {
  sound_state.sound_available = 0;
  if (sound_state.sound_device == nullptr) return;
  for (SoundSlot& slot : sound_state.sound_slots) {
    if (slot.in_use != 0) {
      free_sound_slot_object(slot.object);
      slot.object = nullptr;
    }
  }
  sound_state.sound_device->Release();
  sound_state.sound_device = nullptr;
}
