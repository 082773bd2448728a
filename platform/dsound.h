// The DirectSound calls the library makes, declared here in our own words: a device that is
// created, given the normal cooperative level and released. The library plays nothing.
#pragma once

#ifdef _WIN32
#include "platform/windows.h"
#include <dsound.h>
#else

#include "platform/windows.h"

#define DS_OK 0
#define DSSCL_NORMAL 1
#define DSERR_ALLOCATED static_cast<HRESULT>(0x8878000AL)
#define DSERR_NODRIVER static_cast<HRESULT>(0x88780078L)

// COM-style interfaces, as the platform hands them out. Release frees the object when its
// count reaches zero.
struct IDirectSoundBuffer {
  virtual ULONG Release() = 0;

 protected:
  ~IDirectSoundBuffer() = default;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound {
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IDirectSound() = default;
};
typedef IDirectSound* LPDIRECTSOUND;

HRESULT DirectSoundCreate(const void* guid, LPDIRECTSOUND* sound, void* outer);

#endif  // _WIN32
