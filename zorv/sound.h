// Internal to the library: the sound device's record, for the library's own tests. The
// application never sees it.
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

// The sound device (sound.cpp): opened with the display, closed at shutdown, never played.
struct SoundState {
  int sound_available;  // 1 only between a successful open and the next close
  LPDIRECTSOUND sound_device;
  SoundSlot sound_slots[SOUND_SLOT_COUNT];
};
extern SoundState sound_state;

void free_sound_slot_object(SoundSlotObject* object);
