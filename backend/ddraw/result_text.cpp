// The sentences for DirectDraw's result codes and the message box that reports a failed call.
// One table, looked up by exact 32-bit code: the reports are rare, so a plain scan does.
#include <cstdio>

#include "backend/ddraw/ddraw_backend.h"

// Turns a DirectDraw result code into text and, on request, shows that text to the user. A
// reported code is first compared with DD_OK, then searched for in this table, and the sentence
// found is formatted with the code into a local buffer for a modal box. The table and its count
// are constant and nothing here changes shared state, so the functions need no set-up call and can
// report a failure at any point of start-up. DD_OK has no entry because both functions handle it
// before the table matters. The entries need no order, as the search assumes none.
const DdResultText dd_result_texts[] = {
    {DDERR_ALREADYINITIALIZED, "The object has already been initialized."},
    {DDERR_CANNOTATTACHSURFACE, "The surface cannot be attached to the surface asked for."},
    {DDERR_CANNOTDETACHSURFACE,
     "The surface cannot be detached from the surface it is attached to."},
    {DDERR_CURRENTLYNOTAVAIL, "The support asked for is not available at this time."},
    {DDERR_EXCEPTION, "An exception occurred while the operation was carried out."},
    {DDERR_GENERIC, "Generic failure."},
    {DDERR_HEIGHTALIGN, "The height of the rectangle is not a multiple of the required alignment."},
    {DDERR_INCOMPATIBLEPRIMARY, "The primary surface asked for does not match the existing one."},
    {DDERR_INVALIDCAPS, "The capabilities given to the call are not valid."},
    {DDERR_INVALIDCLIPLIST, "The clip list is not in a form that is supported."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode"},
    {DDERR_INVALIDOBJECT, "The object given to the call is not a valid DirectDraw object."},
    {DDERR_INVALIDPARAMS,
     "One or more of the parameters passed to the callback function are incorrect."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format given is not valid."},
    {DDERR_INVALIDRECT, "The rectangle given is not valid."},
    {DDERR_LOCKEDSURFACES, "The operation cannot go on while one or more surfaces are locked."},
    {DDERR_NO3D, "There is no 3D support on this display."},
    {DDERR_NOALPHAHW, "There is no hardware support for alpha blending."},
    {DDERR_NOCLIPLIST, "There is no clip list."},
    {DDERR_NOCOLORCONVHW, "There is no hardware support for colour conversion."},
    {DDERR_NOCOOPERATIVELEVELSET, "The cooperative level must be set before this call is made."},
    {DDERR_NOCOLORKEY, "The surface has no colour key."},
    {DDERR_NOCOLORKEYHW, "There is no hardware support for colour keys on the destination."},
    {DDERR_NODIRECTDRAWSUPPORT, "No DirectDraw support possible with current display driver"},
    {DDERR_NOEXCLUSIVEMODE,
     "Operation requires the application to have exclusive mode but the application does not "
     "have exclusive mode."},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "There is no GDI present."},
    {DDERR_NOMIRRORHW, "There is no hardware support for mirroring."},
    {DDERR_NOTFOUND, "The item asked for was not found."},
    {DDERR_NOOVERLAYHW, "There is no hardware support for overlays."},
    {DDERR_NORASTEROPHW, "There is no hardware support for this raster operation."},
    {DDERR_NOROTATIONHW, "There is no hardware support for rotation."},
    {DDERR_NOSTRETCHHW, "There is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR, "The operation needs a surface with 4-bit colour."},
    {DDERR_NOT4BITCOLORINDEX, "The operation needs a surface with 4-bit indexed colour."},
    {DDERR_NOT8BITCOLOR,
     "DirectDraw Surface is not in 8 bit color mode and the requested operation requires 8 bit "
     "color."},
    {DDERR_NOTEXTUREHW, "There is no hardware support for texture mapping."},
    {DDERR_NOVSYNCHW, "There is no hardware support for waiting for the vertical blank."},
    {DDERR_NOZBUFFERHW, "There is no hardware support for depth buffers."},
    {DDERR_NOZOVERLAYHW, "The hardware cannot order overlays by depth."},
    {DDERR_OUTOFCAPS, "The hardware needed for the operation is already in use."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OVERLAYCANTCLIP, "The hardware cannot clip an overlay."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "Only one colour key can be active on an overlay at a time."},
    {DDERR_PALETTEBUSY, "The palette is locked by another thread."},
    {DDERR_COLORKEYNOTSET, "No source colour key has been set."},
    {DDERR_SURFACEALREADYATTACHED,
     "The surface is already attached to the surface it was to be attached to."},
    {DDERR_SURFACEALREADYDEPENDENT,
     "The surface already depends on the surface it was to be made dependent on."},
    {DDERR_SURFACEBUSY,
     "Access to this surface is being refused because the surface is already locked by another "
     "thread."},
    {DDERR_SURFACEISOBSCURED, "The surface cannot be reached because it is covered."},
    {DDERR_SURFACELOST,
     "Access to this surface is being refused because the surface is gone. The "
     "DIRECTDRAWSURFACE object representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, "The surface asked for is not attached."},
    {DDERR_TOOBIGHEIGHT, "The height asked for is too large."},
    {DDERR_TOOBIGSIZE, "The size asked for is too large."},
    {DDERR_TOOBIGWIDTH, "The width asked for is too large."},
    {DDERR_UNSUPPORTED, "Action not supported."},
    {DDERR_UNSUPPORTEDFORMAT, "The pixel format asked for is not supported."},
    {DDERR_UNSUPPORTEDMASK, "The colour mask of the pixel format is not supported."},
    {DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING,
     "Informs DirectDraw that the previous Blt which is transfering information to or from this "
     "Surface is incomplete."},
    {DDERR_XALIGN, "The rectangle's horizontal position is not on the required boundary."},
    {DDERR_INVALIDDIRECTDRAWGUID, "The driver identifier given is not a known DirectDraw driver."},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW,
     "A hardware only DirectDraw object creation was attempted but the driver did not support "
     "any hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "this process already has created a primary surface"},
    {DDERR_NOEMULATION, "Software emulation is not available."},
    {DDERR_REGIONTOOSMALL, "The region given to the clipper is too small."},
    {DDERR_CLIPPERISUSINGHWND, "The clipper cannot take a clip list while it follows a window."},
    {DDERR_NOCLIPPERATTACHED, "No clipper is attached to the surface."},
    {DDERR_NOHWND, "No window has been set with the cooperative level."},
    {DDERR_HWNDSUBCLASSED, "The window has been subclassed, so its state cannot be restored."},
    {DDERR_HWNDALREADYSET,
     "The CooperativeLevel HWND has already been set. It can not be reset while the process has "
     "surfaces or palettes created."},
    {DDERR_NOPALETTEATTACHED, "No palette is attached to the surface."},
    {DDERR_NOPALETTEHW, "No hardware support for 16 or 256 color palettes."},
    {DDERR_BLTFASTCANTCLIP, "A fast block transfer cannot be clipped."},
    {DDERR_NOBLTHW, "There is no hardware support for block transfers."},
    {DDERR_NODDROPSHW, "There is no hardware support for DirectDraw raster operations."},
    {DDERR_OVERLAYNOTVISIBLE, "The overlay is hidden, so its position cannot be read."},
    {DDERR_NOOVERLAYDEST, "The overlay has no destination yet, so its position cannot be read."},
    {DDERR_INVALIDPOSITION, "The overlay's position on its destination is not valid."},
    {DDERR_NOTAOVERLAYSURFACE, "The surface is not an overlay."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_NOTFLIPPABLE, "The surface cannot be flipped."},
    {DDERR_CANTDUPLICATE, "Primary surfaces and surfaces made from them cannot be duplicated."},
    {DDERR_NOTLOCKED,
     "Surface was not locked.  An attempt to unlock a surface that was not locked at all, or by "
     "this process, has been attempted."},
    {DDERR_CANTCREATEDC, "A device context cannot be made for this surface."},
    {DDERR_NODC, "No device context was ever made for this surface."},
    {DDERR_IMPLICITLYCREATED, "A surface made as part of another cannot be restored on its own."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface"},
    {DDERR_UNSUPPORTEDMODE, "The display is currently in an unsupported mode"},
};

// The count follows the table, so adding or removing an entry needs no second edit. It has to be
// computed here: the header declares the array without a bound, and sizeof cannot be applied to
// such an incomplete type elsewhere. The header's extern declarations also give these two const
// objects external linkage, which a const at namespace scope would otherwise lack.
const int dd_result_text_count =
    static_cast<int>(sizeof dd_result_texts / sizeof dd_result_texts[0]);

// Each path returns a string literal, never null, so a caller can pass the result straight to a %s
// format. The text lives as long as the program and must be neither freed nor written to.
const char* dd_result_text(HRESULT result) {
  // Success is answered before the search. Without this test DD_OK would run through the whole
  // table and come out as "Unknown error".
  if (result == DD_OK) return "No error";
  // The first entry with an equal code wins, so a second entry for the same code would never be
  // reached. Two codes may share a sentence, though: DDERR_OUTOFMEMORY and DDERR_OUTOFVIDEOMEMORY
  // do, and only the number printed by report_dd_result tells them apart.
  for (int i = 0; i < dd_result_text_count; ++i)
    if (dd_result_texts[i].code == result) return dd_result_texts[i].text;
  // Reached only when the scan has passed the last entry, for instance with a code from another
  // component. A report still shows the number, so such a failure can be identified.
  return "Unknown error";
}

// The result of a DirectDraw call can be passed in directly, since success costs one comparison
// and shows nothing. On failure the calling thread waits here until the user closes the box. The
// return value is not the DirectDraw code, so a caller that needs the code afterwards has to keep
// it.
int report_dd_result(const char* operation, HRESULT result) {
  // The test is for DD_OK itself, not for the sign of the code as the FAILED macro would do it. A
  // positive, nonzero result is therefore reported as well: 1 gives "Unknown error (1)".
  if (result == DD_OK) return 0;
  // The longest sentence and its code fit with room to spare; snprintf cuts rather than
  // overruns should one ever not.
  char text[252];
  // DDERR_SURFACELOST, for example, ends in "(887601c2)": lower-case digits with no 0x prefix.
  // HRESULT is signed and failure codes are negative, so the cast through DWORD keeps the value to
  // 32 bits, at most eight digits, and the cast to unsigned long matches %lx. The code adds up to
  // 11 characters and the terminator one, which leaves 240 of the 252 bytes for the sentence.
  std::snprintf(text, sizeof text, "%s (%lx)", dd_result_text(result),
                static_cast<unsigned long>(static_cast<DWORD>(result)));
  // GetFocus returns null when no window of the calling thread has the focus, and the box then
  // simply has no owner. While the box is open it runs its own message loop, so the program's
  // window procedure can be called before this returns. With only an OK button the answer is IDOK,
  // or 0 if the box could not be made.
  return MessageBoxA(GetFocus(), text, operation, MB_OK);
}
