// DirectDraw as the full-screen backend calls it, declared here in our own words: the
// DirectDraw object, its surfaces (a primary surface with one attached back buffer) and its
// palettes, the surface description, the flags the backend passes and the result codes.
//
// The interfaces are COM style, like IDirectSound in platform/dsound.h: the caller holds
// pointers handed out by DirectDrawCreate and the Create calls and gives them back with
// Release. The back buffer belongs to the primary surface's chain: releasing the primary
// surface releases it too, and GetAttachedSurface hands it out without a reference of its own.
//
// DDSURFACEDESC is 108 bytes on the 32-bit platform; here it is whatever the compiler makes of
// the same fields, and callers set dwSize = sizeof(DDSURFACEDESC), which the calls check.
#pragma once

#ifdef _WIN32
#include "platform/windows.h"
#include <ddraw.h>
#else

#include "platform/windows.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

typedef void* HANDLE;

// ---- records -------------------------------------------------------------------------------
struct DDSCAPS {
  DWORD dwCaps;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};
static_assert(sizeof(void*) != 4 || sizeof(DDSURFACEDESC) == 108,
              "the surface description has the platform's size");

// ---- flags ---------------------------------------------------------------------------------
#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
#define DDSD_BACKBUFFERCOUNT 0x00000020L
#define DDSD_LPSURFACE 0x00000800L

#define DDSCAPS_COMPLEX 0x00000008L
#define DDSCAPS_BACKBUFFER 0x00000004L
#define DDSCAPS_FLIP 0x00000010L
#define DDSCAPS_FRONTBUFFER 0x00000020L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L

#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_ALLOWREBOOT 0x00000002L
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_EXCLUSIVE 0x00000010L
#define DDSCL_ALLOWMODEX 0x00000040L

#define DDLOCK_WAIT 0x00000001L

#define DDPCAPS_8BIT 0x00000004L

// ---- result codes --------------------------------------------------------------------------
#define DD_OK 0
// clang-format off
#define DDERR_ALREADYINITIALIZED           static_cast<HRESULT>(0x88760005UL)
#define DDERR_CANNOTATTACHSURFACE          static_cast<HRESULT>(0x8876000AUL)
#define DDERR_CANNOTDETACHSURFACE          static_cast<HRESULT>(0x88760014UL)
#define DDERR_CURRENTLYNOTAVAIL            static_cast<HRESULT>(0x88760028UL)
#define DDERR_EXCEPTION                    static_cast<HRESULT>(0x88760037UL)
#define DDERR_GENERIC                      static_cast<HRESULT>(0x80004005UL)
#define DDERR_HEIGHTALIGN                  static_cast<HRESULT>(0x8876005AUL)
#define DDERR_INCOMPATIBLEPRIMARY          static_cast<HRESULT>(0x8876005FUL)
#define DDERR_INVALIDCAPS                  static_cast<HRESULT>(0x88760064UL)
#define DDERR_INVALIDCLIPLIST              static_cast<HRESULT>(0x8876006EUL)
#define DDERR_INVALIDMODE                  static_cast<HRESULT>(0x88760078UL)
#define DDERR_INVALIDOBJECT                static_cast<HRESULT>(0x88760082UL)
#define DDERR_INVALIDPARAMS                static_cast<HRESULT>(0x80070057UL)
#define DDERR_INVALIDPIXELFORMAT           static_cast<HRESULT>(0x88760091UL)
#define DDERR_INVALIDRECT                  static_cast<HRESULT>(0x88760096UL)
#define DDERR_LOCKEDSURFACES               static_cast<HRESULT>(0x887600A0UL)
#define DDERR_NO3D                         static_cast<HRESULT>(0x887600AAUL)
#define DDERR_NOALPHAHW                    static_cast<HRESULT>(0x887600B4UL)
#define DDERR_NOCLIPLIST                   static_cast<HRESULT>(0x887600CDUL)
#define DDERR_NOCOLORCONVHW                static_cast<HRESULT>(0x887600D2UL)
#define DDERR_NOCOOPERATIVELEVELSET        static_cast<HRESULT>(0x887600D4UL)
#define DDERR_NOCOLORKEY                   static_cast<HRESULT>(0x887600D7UL)
#define DDERR_NOCOLORKEYHW                 static_cast<HRESULT>(0x887600DCUL)
#define DDERR_NODIRECTDRAWSUPPORT          static_cast<HRESULT>(0x887600DEUL)
#define DDERR_NOEXCLUSIVEMODE              static_cast<HRESULT>(0x887600E1UL)
#define DDERR_NOFLIPHW                     static_cast<HRESULT>(0x887600E6UL)
#define DDERR_NOGDI                        static_cast<HRESULT>(0x887600F0UL)
#define DDERR_NOMIRRORHW                   static_cast<HRESULT>(0x887600FAUL)
#define DDERR_NOTFOUND                     static_cast<HRESULT>(0x887600FFUL)
#define DDERR_NOOVERLAYHW                  static_cast<HRESULT>(0x88760104UL)
#define DDERR_NORASTEROPHW                 static_cast<HRESULT>(0x88760118UL)
#define DDERR_NOROTATIONHW                 static_cast<HRESULT>(0x88760122UL)
#define DDERR_NOSTRETCHHW                  static_cast<HRESULT>(0x88760136UL)
#define DDERR_NOT4BITCOLOR                 static_cast<HRESULT>(0x8876013CUL)
#define DDERR_NOT4BITCOLORINDEX            static_cast<HRESULT>(0x8876013DUL)
#define DDERR_NOT8BITCOLOR                 static_cast<HRESULT>(0x88760140UL)
#define DDERR_NOTEXTUREHW                  static_cast<HRESULT>(0x8876014AUL)
#define DDERR_NOVSYNCHW                    static_cast<HRESULT>(0x8876014FUL)
#define DDERR_NOZBUFFERHW                  static_cast<HRESULT>(0x88760154UL)
#define DDERR_NOZOVERLAYHW                 static_cast<HRESULT>(0x8876015EUL)
#define DDERR_OUTOFCAPS                    static_cast<HRESULT>(0x88760168UL)
#define DDERR_OUTOFMEMORY                  static_cast<HRESULT>(0x8007000EUL)
#define DDERR_OUTOFVIDEOMEMORY             static_cast<HRESULT>(0x8876017CUL)
#define DDERR_OVERLAYCANTCLIP              static_cast<HRESULT>(0x8876017EUL)
#define DDERR_OVERLAYCOLORKEYONLYONEACTIVE static_cast<HRESULT>(0x88760180UL)
#define DDERR_PALETTEBUSY                  static_cast<HRESULT>(0x88760183UL)
#define DDERR_COLORKEYNOTSET               static_cast<HRESULT>(0x88760190UL)
#define DDERR_SURFACEALREADYATTACHED       static_cast<HRESULT>(0x8876019AUL)
#define DDERR_SURFACEALREADYDEPENDENT      static_cast<HRESULT>(0x887601A4UL)
#define DDERR_SURFACEBUSY                  static_cast<HRESULT>(0x887601AEUL)
#define DDERR_SURFACEISOBSCURED            static_cast<HRESULT>(0x887601B8UL)
#define DDERR_SURFACELOST                  static_cast<HRESULT>(0x887601C2UL)
#define DDERR_SURFACENOTATTACHED           static_cast<HRESULT>(0x887601CCUL)
#define DDERR_TOOBIGHEIGHT                 static_cast<HRESULT>(0x887601D6UL)
#define DDERR_TOOBIGSIZE                   static_cast<HRESULT>(0x887601E0UL)
#define DDERR_TOOBIGWIDTH                  static_cast<HRESULT>(0x887601EAUL)
#define DDERR_UNSUPPORTED                  static_cast<HRESULT>(0x80004001UL)
#define DDERR_UNSUPPORTEDFORMAT            static_cast<HRESULT>(0x887601FEUL)
#define DDERR_UNSUPPORTEDMASK              static_cast<HRESULT>(0x88760208UL)
#define DDERR_VERTICALBLANKINPROGRESS      static_cast<HRESULT>(0x88760219UL)
#define DDERR_WASSTILLDRAWING              static_cast<HRESULT>(0x8876021CUL)
#define DDERR_XALIGN                       static_cast<HRESULT>(0x88760230UL)
#define DDERR_INVALIDDIRECTDRAWGUID        static_cast<HRESULT>(0x88760231UL)
#define DDERR_DIRECTDRAWALREADYCREATED     static_cast<HRESULT>(0x88760232UL)
#define DDERR_NODIRECTDRAWHW               static_cast<HRESULT>(0x88760233UL)
#define DDERR_PRIMARYSURFACEALREADYEXISTS  static_cast<HRESULT>(0x88760234UL)
#define DDERR_NOEMULATION                  static_cast<HRESULT>(0x88760235UL)
#define DDERR_REGIONTOOSMALL               static_cast<HRESULT>(0x88760236UL)
#define DDERR_CLIPPERISUSINGHWND           static_cast<HRESULT>(0x88760237UL)
#define DDERR_NOCLIPPERATTACHED            static_cast<HRESULT>(0x88760238UL)
#define DDERR_NOHWND                       static_cast<HRESULT>(0x88760239UL)
#define DDERR_HWNDSUBCLASSED               static_cast<HRESULT>(0x8876023AUL)
#define DDERR_HWNDALREADYSET               static_cast<HRESULT>(0x8876023BUL)
#define DDERR_NOPALETTEATTACHED            static_cast<HRESULT>(0x8876023CUL)
#define DDERR_NOPALETTEHW                  static_cast<HRESULT>(0x8876023DUL)
#define DDERR_BLTFASTCANTCLIP              static_cast<HRESULT>(0x8876023EUL)
#define DDERR_NOBLTHW                      static_cast<HRESULT>(0x8876023FUL)
#define DDERR_NODDROPSHW                   static_cast<HRESULT>(0x88760240UL)
#define DDERR_OVERLAYNOTVISIBLE            static_cast<HRESULT>(0x88760241UL)
#define DDERR_NOOVERLAYDEST                static_cast<HRESULT>(0x88760242UL)
#define DDERR_INVALIDPOSITION              static_cast<HRESULT>(0x88760243UL)
#define DDERR_NOTAOVERLAYSURFACE           static_cast<HRESULT>(0x88760244UL)
#define DDERR_EXCLUSIVEMODEALREADYSET      static_cast<HRESULT>(0x88760245UL)
#define DDERR_NOTFLIPPABLE                 static_cast<HRESULT>(0x88760246UL)
#define DDERR_CANTDUPLICATE                static_cast<HRESULT>(0x88760247UL)
#define DDERR_NOTLOCKED                    static_cast<HRESULT>(0x88760248UL)
#define DDERR_CANTCREATEDC                 static_cast<HRESULT>(0x88760249UL)
#define DDERR_NODC                         static_cast<HRESULT>(0x8876024AUL)
#define DDERR_IMPLICITLYCREATED            static_cast<HRESULT>(0x8876024CUL)
#define DDERR_NOTPALETTIZED                static_cast<HRESULT>(0x8876024DUL)
#define DDERR_UNSUPPORTEDMODE              static_cast<HRESULT>(0x8876024EUL)
// Two codes the backend's result texts do not know.
#define DDERR_CANTLOCKSURFACE              static_cast<HRESULT>(0x887601B3UL)
#define DDERR_WRONGMODE                    static_cast<HRESULT>(0x8876024BUL)
// clang-format on

// ---- interfaces ----------------------------------------------------------------------------
struct IDirectDrawPalette {
  // Sets `count` entries from `first` on; with the palette on the visible primary surface in
  // exclusive mode the display shows them at once.
  virtual HRESULT SetEntries(DWORD flags, DWORD first, DWORD count,
                             const PALETTEENTRY* entries) = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IDirectDrawPalette() = default;
};
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

struct IDirectDrawSurface {
  // The back buffer of a flipping chain (caps DDSCAPS_BACKBUFFER), asked of the primary.
  virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) = 0;
  // The whole surface (rect null): fills lpSurface, lPitch, dwWidth, dwHeight of `desc`.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Unlock(LPVOID surface) = 0;
  // On the primary surface: the back buffer becomes visible at the next refresh, and the call
  // returns then.
  virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IDirectDrawSurface() = default;
};
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

struct IDirectDraw {
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits_per_pixel) = 0;
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) = 0;
  virtual HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries,
                                IDirectDrawPalette** palette, void* outer) = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IDirectDraw() = default;
};
typedef IDirectDraw* LPDIRECTDRAW;

// driver: null for the default display driver. outer: must be null.
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** direct_draw, void* outer);

#endif  // _WIN32
