// The result texts and the report of a failed DirectDraw call: the table against the codes'
// values in result_codes.tsv, the texts the calls of the backend show, and the message box.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "backend/ddraw/ddraw_backend.h"
#include "platform/testing.h"

namespace {

// The table of result texts is checked from three sides: against a data file of names and values,
// against sentences spelled out here, and through the message box that report_dd_result shows. The
// file is read once, at first use, and its order matters, because table entries are compared with
// it index by index. An unreadable file gives an empty list, so the tests that rely on the list
// assert its size first.
struct NamedCode {
  std::string name;
  unsigned value;
};

// The codes the table knows, with the platform's values, from the data file beside this test
// (name TAB value a line; '#' lines are comments).
std::vector<NamedCode> read_known_codes() {
  std::vector<NamedCode> codes;
  std::ifstream in(RESULT_CODES_TSV);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("name\t", 0) == 0) continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    codes.push_back({line.substr(0, tab),
                     static_cast<unsigned>(std::stoul(line.substr(tab + 1), nullptr, 16))});
  }
  return codes;
}

const std::vector<NamedCode>& known_codes() {
  // Filled by the first caller and kept until the program ends, so the reference returned stays
  // valid.
  static const std::vector<NamedCode> codes = read_known_codes();
  return codes;
}

// A code with the bare sentence expected for it, without the bracketed code that the report adds.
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
  ASSERT_EQ(known_codes().size(), 91u) << "cannot read " << RESULT_CODES_TSV;
  for (const NamedCode& c : known_codes()) {
    SCOPED_TRACE(c.name);
    std::string text = dd_result_text(static_cast<HRESULT>(c.value));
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
  EXPECT_EQ(dd_result_text_count, static_cast<int>(known_codes().size()));
}

TEST(ResultText, TheHeaderCarriesThePlatformValues) {
  // A handful spelled out: both families of codes, the first, the last, the two unknown ones.
  EXPECT_EQ(static_cast<unsigned>(DDERR_ALREADYINITIALIZED), 0x88760005u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_GENERIC), 0x80004005u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_INVALIDPARAMS), 0x80070057u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_OUTOFMEMORY), 0x8007000Eu);
  EXPECT_EQ(static_cast<unsigned>(DDERR_UNSUPPORTED), 0x80004001u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_INVALIDMODE), 0x88760078u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_SURFACELOST), 0x887601C2u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_WASSTILLDRAWING), 0x8876021Cu);
  EXPECT_EQ(static_cast<unsigned>(DDERR_UNSUPPORTEDMODE), 0x8876024Eu);
  EXPECT_EQ(static_cast<unsigned>(DDERR_CANTLOCKSURFACE), 0x887601B3u);
  EXPECT_EQ(static_cast<unsigned>(DDERR_WRONGMODE), 0x8876024Bu);
  // The table holds the file's codes, in the file's order.
  ASSERT_EQ(static_cast<size_t>(dd_result_text_count), known_codes().size());
  for (int i = 0; i < dd_result_text_count; ++i)
    EXPECT_EQ(static_cast<unsigned>(dd_result_texts[i].code),
              known_codes()[static_cast<size_t>(i)].value)
        << known_codes()[static_cast<size_t>(i)].name;
}

TEST(ResultText, TheCallsOfTheBackendShowTheirSentences) {
  for (const Text& t : given_texts) EXPECT_STREQ(dd_result_text(t.code), t.text);
  EXPECT_STREQ(dd_result_text(DDERR_OUTOFMEMORY), dd_result_text(DDERR_OUTOFVIDEOMEMORY));
  EXPECT_STREQ(dd_result_text(DD_OK), "No error");
  EXPECT_STREQ(dd_result_text(DDERR_WRONGMODE), "Unknown error");
  EXPECT_STREQ(dd_result_text(DDERR_CANTLOCKSURFACE), "Unknown error");
  EXPECT_STREQ(dd_result_text(static_cast<HRESULT>(0x88760079u)), "Unknown error");
}

// The operation serves twice, as the argument of the report and as the caption expected on its
// box.
struct ReportCase {
  const char* operation;
  HRESULT result;
  const char* text;
};

class Report : public ::testing::TestWithParam<ReportCase> {
 protected:
  // Clears the boxes of the case before, so that exactly one can be expected.
  void SetUp() override { stand_in_testing::reset(); }
};

TEST_P(Report, ShowsTheSentenceAndTheCodeInHexadecimal) {
  const ReportCase& c = GetParam();
  // A failure returns the answer of the box, here IDOK; success returns 0 and shows none, as the
  // last test checks.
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
        ReportCase{"Flip", static_cast<HRESULT>(0x1234), "Unknown error (1234)"},
        ReportCase{"Unlock work screen", DDERR_NOTLOCKED,
                   "Surface was not locked.  An attempt to unlock a surface that was not locked "
                   "at all, or by this process, has been attempted. (88760248)"}));

TEST(ReportNothing, SuccessShowsNoBox) {
  // A plain TEST has no fixture to reset for it, and boxes left by an earlier test would make the
  // check for none fail.
  stand_in_testing::reset();
  EXPECT_EQ(report_dd_result("SetDisplayMode", DD_OK), 0);
  EXPECT_TRUE(stand_in_testing::message_boxes().empty());
}

}  // namespace
