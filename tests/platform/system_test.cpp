// The stand-in's system calls: the local heap, the tick count and DirectSound.
#include <gtest/gtest.h>

#include "platform/dsound.h"
#include "platform/standin/core/core.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

TEST(LocalHeap, ZeroInitialisedBlocksAndTheTickCount) {
  stand_in_testing::reset();
  // LPTR joins the fixed and zero-filled flags, so the result is a plain pointer, readable without
  // LocalLock.
  auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(LocalFree(p), nullptr);
  DWORD t0 = GetTickCount();
  // Equality passes because both calls may fall in the same tick.
  EXPECT_GE(GetTickCount(), t0);
}

TEST(DirectSound, SettingDecidesCreationAndCooperativeLevel) {
  struct Case {
    stand_in::SoundSetting setting;
    // level is compared only when create is DS_OK, so the DS_OK in the absent row is a filler.
    HRESULT create, level;
  };
  for (Case c : {Case{stand_in::SoundSetting::present, DS_OK, DS_OK},
                 Case{stand_in::SoundSetting::absent, DSERR_NODRIVER, DS_OK},
                 Case{stand_in::SoundSetting::refuse, DS_OK, DSERR_ALLOCATED}}) {
    stand_in::DesktopSettings s;
    s.sound = c.setting;
    stand_in_testing::reset(s);
    // Starts as a non-null address that is no sound object, so the null check below proves that a
    // failed creation clears the pointer.
    LPDIRECTSOUND ds = reinterpret_cast<LPDIRECTSOUND>(&s);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), c.create);
    if (c.create != DS_OK) {
      EXPECT_EQ(ds, nullptr);
      EXPECT_FALSE(stand_in_testing::sound_device_exists());
      continue;
    }
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(stand_in_testing::sound_device_exists());
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), c.level);
    // Release returns the references left; 0 means this was the last one, and the device goes with
    // it.
    EXPECT_EQ(ds->Release(), 0u);
    EXPECT_FALSE(stand_in_testing::sound_device_exists());
  }
  stand_in_testing::reset();
  // The forced failure serves one call: the first SetCooperativeLevel gets DSERR_ALLOCATED, the
  // second DS_OK.
  stand_in_testing::fail_call("DirectSound.SetCooperativeLevel", DSERR_ALLOCATED);
  LPDIRECTSOUND ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_ALLOCATED);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  ds->Release();
  // ds still holds the released pointer here, so the null below must come from the failed call.
  stand_in_testing::fail_call("DirectSoundCreate", DSERR_NODRIVER);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
}

}  // namespace
