// The result texts and the report of a failed DirectDraw call: the table against the codes'
// values written out here, the texts the calls of the backend show, and the message box.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "backend/ddraw/ddraw_backend.h"
#include "platform/testing.h"

namespace {

struct NamedCode {
  const char* name;
  unsigned value;
};

// The 91 codes the table knows, with the platform's values.
const NamedCode known_codes[] = {
    {"DDERR_ALREADYINITIALIZED", 0x88760005U}, {"DDERR_CANNOTATTACHSURFACE", 0x8876000AU},
    {"DDERR_CANNOTDETACHSURFACE", 0x88760014U}, {"DDERR_CURRENTLYNOTAVAIL", 0x88760028U},
    {"DDERR_EXCEPTION", 0x88760037U}, {"DDERR_GENERIC", 0x80004005U},
    {"DDERR_HEIGHTALIGN", 0x8876005AU}, {"DDERR_INCOMPATIBLEPRIMARY", 0x8876005FU},
    {"DDERR_INVALIDCAPS", 0x88760064U}, {"DDERR_INVALIDCLIPLIST", 0x8876006EU},
    {"DDERR_INVALIDMODE", 0x88760078U}, {"DDERR_INVALIDOBJECT", 0x88760082U},
    {"DDERR_INVALIDPARAMS", 0x80070057U}, {"DDERR_INVALIDPIXELFORMAT", 0x88760091U},
    {"DDERR_INVALIDRECT", 0x88760096U}, {"DDERR_LOCKEDSURFACES", 0x887600A0U},
    {"DDERR_NO3D", 0x887600AAU}, {"DDERR_NOALPHAHW", 0x887600B4U},
    {"DDERR_NOCLIPLIST", 0x887600CDU}, {"DDERR_NOCOLORCONVHW", 0x887600D2U},
    {"DDERR_NOCOOPERATIVELEVELSET", 0x887600D4U}, {"DDERR_NOCOLORKEY", 0x887600D7U},
    {"DDERR_NOCOLORKEYHW", 0x887600DCU}, {"DDERR_NODIRECTDRAWSUPPORT", 0x887600DEU},
    {"DDERR_NOEXCLUSIVEMODE", 0x887600E1U}, {"DDERR_NOFLIPHW", 0x887600E6U},
    {"DDERR_NOGDI", 0x887600F0U}, {"DDERR_NOMIRRORHW", 0x887600FAU},
    {"DDERR_NOTFOUND", 0x887600FFU}, {"DDERR_NOOVERLAYHW", 0x88760104U},
    {"DDERR_NORASTEROPHW", 0x88760118U}, {"DDERR_NOROTATIONHW", 0x88760122U},
    {"DDERR_NOSTRETCHHW", 0x88760136U}, {"DDERR_NOT4BITCOLOR", 0x8876013CU},
    {"DDERR_NOT4BITCOLORINDEX", 0x8876013DU}, {"DDERR_NOT8BITCOLOR", 0x88760140U},
    {"DDERR_NOTEXTUREHW", 0x8876014AU}, {"DDERR_NOVSYNCHW", 0x8876014FU},
    {"DDERR_NOZBUFFERHW", 0x88760154U}, {"DDERR_NOZOVERLAYHW", 0x8876015EU},
    {"DDERR_OUTOFCAPS", 0x88760168U}, {"DDERR_OUTOFMEMORY", 0x8007000EU},
    {"DDERR_OUTOFVIDEOMEMORY", 0x8876017CU}, {"DDERR_OVERLAYCANTCLIP", 0x8876017EU},
    {"DDERR_OVERLAYCOLORKEYONLYONEACTIVE", 0x88760180U}, {"DDERR_PALETTEBUSY", 0x88760183U},
    {"DDERR_COLORKEYNOTSET", 0x88760190U}, {"DDERR_SURFACEALREADYATTACHED", 0x8876019AU},
    {"DDERR_SURFACEALREADYDEPENDENT", 0x887601A4U}, {"DDERR_SURFACEBUSY", 0x887601AEU},
    {"DDERR_SURFACEISOBSCURED", 0x887601B8U}, {"DDERR_SURFACELOST", 0x887601C2U},
    {"DDERR_SURFACENOTATTACHED", 0x887601CCU}, {"DDERR_TOOBIGHEIGHT", 0x887601D6U},
    {"DDERR_TOOBIGSIZE", 0x887601E0U}, {"DDERR_TOOBIGWIDTH", 0x887601EAU},
    {"DDERR_UNSUPPORTED", 0x80004001U}, {"DDERR_UNSUPPORTEDFORMAT", 0x887601FEU},
    {"DDERR_UNSUPPORTEDMASK", 0x88760208U}, {"DDERR_VERTICALBLANKINPROGRESS", 0x88760219U},
    {"DDERR_WASSTILLDRAWING", 0x8876021CU}, {"DDERR_XALIGN", 0x88760230U},
    {"DDERR_INVALIDDIRECTDRAWGUID", 0x88760231U}, {"DDERR_DIRECTDRAWALREADYCREATED", 0x88760232U},
    {"DDERR_NODIRECTDRAWHW", 0x88760233U}, {"DDERR_PRIMARYSURFACEALREADYEXISTS", 0x88760234U},
    {"DDERR_NOEMULATION", 0x88760235U}, {"DDERR_REGIONTOOSMALL", 0x88760236U},
    {"DDERR_CLIPPERISUSINGHWND", 0x88760237U}, {"DDERR_NOCLIPPERATTACHED", 0x88760238U},
    {"DDERR_NOHWND", 0x88760239U}, {"DDERR_HWNDSUBCLASSED", 0x8876023AU},
    {"DDERR_HWNDALREADYSET", 0x8876023BU}, {"DDERR_NOPALETTEATTACHED", 0x8876023CU},
    {"DDERR_NOPALETTEHW", 0x8876023DU}, {"DDERR_BLTFASTCANTCLIP", 0x8876023EU},
    {"DDERR_NOBLTHW", 0x8876023FU}, {"DDERR_NODDROPSHW", 0x88760240U},
    {"DDERR_OVERLAYNOTVISIBLE", 0x88760241U}, {"DDERR_NOOVERLAYDEST", 0x88760242U},
    {"DDERR_INVALIDPOSITION", 0x88760243U}, {"DDERR_NOTAOVERLAYSURFACE", 0x88760244U},
    {"DDERR_EXCLUSIVEMODEALREADYSET", 0x88760245U}, {"DDERR_NOTFLIPPABLE", 0x88760246U},
    {"DDERR_CANTDUPLICATE", 0x88760247U}, {"DDERR_NOTLOCKED", 0x88760248U},
    {"DDERR_CANTCREATEDC", 0x88760249U}, {"DDERR_NODC", 0x8876024AU},
    {"DDERR_IMPLICITLYCREATED", 0x8876024CU}, {"DDERR_NOTPALETTIZED", 0x8876024DU},
    {"DDERR_UNSUPPORTEDMODE", 0x8876024EU},
};

struct Text {
  HRESULT code;
  const char* text;
};

// The sentences of the calls the backend makes, word for word.
const Text given_texts[] = {
    {DDERR_GENERIC, "Generic failure."},
    {DDERR_UNSUPPORTED, "Action not supported."},
    {DDERR_INVALIDPARAMS,
     "One or more of the parameters passed to the callback function are incorrect."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode"},
    {DDERR_UNSUPPORTEDMODE, "The display is currently in an unsupported mode"},
    {DDERR_NODIRECTDRAWSUPPORT, "No DirectDraw support possible with current display driver"},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW,
     "A hardware only DirectDraw object creation was attempted but the driver did not support "
     "any hardware."},
    {DDERR_NOEXCLUSIVEMODE,
     "Operation requires the application to have exclusive mode but the application does not "
     "have exclusive mode."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_HWNDALREADYSET,
     "The CooperativeLevel HWND has already been set. It can not be reset while the process has "
     "surfaces or palettes created."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "this process already has created a primary surface"},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_SURFACEBUSY,
     "Access to this surface is being refused because the surface is already locked by another "
     "thread."},
    {DDERR_SURFACELOST,
     "Access to this surface is being refused because the surface is gone. The "
     "DIRECTDRAWSURFACE object representing this surface should have Restore called on it."},
    {DDERR_WASSTILLDRAWING,
     "Informs DirectDraw that the previous Blt which is transfering information to or from this "
     "Surface is incomplete."},
    {DDERR_NOTLOCKED,
     "Surface was not locked.  An attempt to unlock a surface that was not locked at all, or by "
     "this process, has been attempted."},
    {DDERR_NOPALETTEHW, "No hardware support for 16 or 256 color palettes."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface"},
    {DDERR_NOT8BITCOLOR,
     "DirectDraw Surface is not in 8 bit color mode and the requested operation requires 8 bit "
     "color."},
};

TEST(ResultText, EveryKnownCodeHasItsOwnSentence) {
  std::set<std::string> seen;
  int shared = 0;
  for (const NamedCode& c : known_codes) {
    SCOPED_TRACE(c.name);
    std::string text = dd_result_text(HRESULT(c.value));
    EXPECT_NE(text, "Unknown error");
    EXPECT_NE(text, "No error");
    EXPECT_FALSE(text.empty());
    // With its code the longest sentence still fits the report's buffer.
    EXPECT_LT(text.size() + std::strlen(" (88760000)"), 252u);
    if (!seen.insert(text).second) ++shared;
  }
  // Only the two memory codes share a sentence: a value that led to another code's sentence
  // would show up here as a second duplicate.
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(dd_result_text_count, int(std::size(known_codes)));
}

TEST(ResultText, TheHeaderCarriesThePlatformValues) {
  // A handful spelled out: both families of codes, the first, the last, the two unknown ones.
  EXPECT_EQ(unsigned(DDERR_ALREADYINITIALIZED), 0x88760005u);
  EXPECT_EQ(unsigned(DDERR_GENERIC), 0x80004005u);
  EXPECT_EQ(unsigned(DDERR_INVALIDPARAMS), 0x80070057u);
  EXPECT_EQ(unsigned(DDERR_OUTOFMEMORY), 0x8007000Eu);
  EXPECT_EQ(unsigned(DDERR_UNSUPPORTED), 0x80004001u);
  EXPECT_EQ(unsigned(DDERR_INVALIDMODE), 0x88760078u);
  EXPECT_EQ(unsigned(DDERR_SURFACELOST), 0x887601C2u);
  EXPECT_EQ(unsigned(DDERR_WASSTILLDRAWING), 0x8876021Cu);
  EXPECT_EQ(unsigned(DDERR_UNSUPPORTEDMODE), 0x8876024Eu);
  EXPECT_EQ(unsigned(DDERR_CANTLOCKSURFACE), 0x887601B3u);
  EXPECT_EQ(unsigned(DDERR_WRONGMODE), 0x8876024Bu);
  for (int i = 0; i < dd_result_text_count; ++i)
    EXPECT_EQ(unsigned(dd_result_texts[i].code), known_codes[i].value) << known_codes[i].name;
}

TEST(ResultText, TheCallsOfTheBackendShowTheirSentences) {
  for (const Text& t : given_texts) EXPECT_STREQ(dd_result_text(t.code), t.text);
  EXPECT_STREQ(dd_result_text(DDERR_OUTOFMEMORY), dd_result_text(DDERR_OUTOFVIDEOMEMORY));
  EXPECT_STREQ(dd_result_text(DD_OK), "No error");
  EXPECT_STREQ(dd_result_text(DDERR_WRONGMODE), "Unknown error");
  EXPECT_STREQ(dd_result_text(DDERR_CANTLOCKSURFACE), "Unknown error");
  EXPECT_STREQ(dd_result_text(HRESULT(0x88760079u)), "Unknown error");
}

struct ReportCase {
  const char* operation;
  HRESULT result;
  const char* text;
};

class Report : public ::testing::TestWithParam<ReportCase> {
 protected:
  void SetUp() override { stand_in_testing::reset(); }
};

TEST_P(Report, ShowsTheSentenceAndTheCodeInHexadecimal) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(report_dd_result(c.operation, c.result), IDOK);
  auto boxes = stand_in_testing::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, c.operation);
  EXPECT_EQ(boxes[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Report,
    ::testing::Values(
        ReportCase{"SetDisplayMode", DDERR_INVALIDMODE,
                   "DirectDraw does not support the requested mode (88760078)"},
        ReportCase{"Lock work screen !", DDERR_GENERIC, "Generic failure. (80004005)"},
        ReportCase{"CreateSurface", DDERR_OUTOFMEMORY,
                   "DirectDraw does not have enough memory to perform the operation. (8007000e)"},
        ReportCase{"CreateSurface", DDERR_OUTOFVIDEOMEMORY,
                   "DirectDraw does not have enough memory to perform the operation. (8876017c)"},
        ReportCase{"SetEntries", DDERR_WRONGMODE, "Unknown error (8876024b)"},
        ReportCase{"Flip", HRESULT(0x1234), "Unknown error (1234)"},
        ReportCase{"Unlock work screen", DDERR_NOTLOCKED,
                   "Surface was not locked.  An attempt to unlock a surface that was not locked "
                   "at all, or by this process, has been attempted. (88760248)"}));

TEST(ReportNothing, SuccessShowsNoBox) {
  stand_in_testing::reset();
  EXPECT_EQ(report_dd_result("SetDisplayMode", DD_OK), 0);
  EXPECT_TRUE(stand_in_testing::message_boxes().empty());
}

}  // namespace
