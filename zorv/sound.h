// Internal to the library: the sound device's records, for the frame's test reset and the
// library's own tests. The application never sees them.
#pragma once

#include "platform/dsound.h"

enum { SOUND_SLOT_COUNT = 256, SOUND_SLOT_BUFFER_CAPACITY = 8 };

// A slot's object, allocated from the local heap by whoever fills the slot (nothing in this
// system does). Only buffer_count and buffers are read, to release them.
struct SoundSlotObject {
  int buffer_count;  // how many of `buffers` are in use (at most the capacity)
  LPDIRECTSOUNDBUFFER buffers[SOUND_SLOT_BUFFER_CAPACITY];
};

struct SoundSlot {
  int in_use;
  SoundSlotObject* object;
};

extern SoundSlot sound_slots[SOUND_SLOT_COUNT];

void free_sound_slot_object(SoundSlotObject* object);
// Forgets the device without releasing it (the stand-in it came from is gone after a reset).
void forget_sound_device();
