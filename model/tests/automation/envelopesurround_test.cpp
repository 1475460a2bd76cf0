/*
 * Tests the evaluation of a surround pan path from four envelopes, and the text built for envelope
 * names and points. The path tests add the pan, front/back, smoothness and center envelopes to the
 * fixture's list and then ask for x, y, z and c at chosen times. All four envelopes must be
 * present, or the call fails without writing its outputs.
 */
#include "model/automation/envelopesurround.h"
#include "model/tests/envelopepoint.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SurroundPath : public ::testing::Test {
 protected:
  void SetUp() override { EnvelopeList_Init(&list, nullptr); }
  void TearDown() override { EnvelopeList_Clear(&list); }
  // The range given is -2 to 2, yet points outside it are stored as they are; the smoothness of
  // 3.0 below relies on this.
  void Add(int32_t key, std::vector<tQZENVELOPE_PT> pts) {
    ASSERT_EQ(S_OK, EnvelopeList_Add(&list, 0, kEnvelopeEndless, -2, 2, 0, key,
                                     static_cast<int32_t>(pts.size()), pts.data()));
  }
  EnvelopeList list{};
};

TEST_F(SurroundPath, PassesThroughThePointsAndClampsItsOutputs) {
  Add(kEnvPan, {Pt(0, -0.5f), Pt(1000, 1.4f), Pt(2000, 0.2f), Pt(3000, 0.9f), Pt(4000, -0.9f)});
  Add(kEnvSurroundFrontBack, {Pt(0, 0.25f), Pt(1000, -2.0f), Pt(2000, 0.5f)});
  Add(kEnvSurroundSmoothness, {Pt(0, 3.0f)});
  Add(kEnvSurroundCenter, {Pt(0, 1.2f), Pt(1000, -0.1f, kCurveHold)});
  // The start value 9 is never an expected result, so an output left unwritten is noticed.
  float x = 9, y = 9, z = 9, c = 9;
  ASSERT_EQ(S_OK, EnvelopeList_EvaluateSurroundPanPath(&list, &x, &y, &z, &c, 0));
  EXPECT_FLOAT_EQ(0.5f, x);  // the path's x is the negated pan value
  EXPECT_FLOAT_EQ(0.25f, y);
  EXPECT_FLOAT_EQ(3.0f, z);  // unclamped
  EXPECT_FLOAT_EQ(1.0f, c);
  ASSERT_EQ(S_OK, EnvelopeList_EvaluateSurroundPanPath(&list, &x, &y, &z, &c, 1000));
  EXPECT_FLOAT_EQ(-1.0f, x);  // 1.4 clamped, then negated
  EXPECT_FLOAT_EQ(-1.0f, y);
  EXPECT_FLOAT_EQ(0.0f, c);
  // Only three points make the path: it ends at the third pan point.
  ASSERT_EQ(S_OK, EnvelopeList_EvaluateSurroundPanPath(&list, &x, &y, nullptr, nullptr, 3500));
  EXPECT_FLOAT_EQ(-0.2f, x);
  EXPECT_FLOAT_EQ(0.5f, y);
}

TEST_F(SurroundPath, HoldSegmentsKeepTheirStartAndShapesBendTheWay) {
  Add(kEnvPan, {Pt(0, 0.0f, kCurveHold), Pt(1000, 1.0f, kCurveSlow), Pt(2000, 0.0f)});
  Add(kEnvSurroundFrontBack, {Pt(0, 0.0f), Pt(1000, 0.0f), Pt(2000, 0.0f)});
  Add(kEnvSurroundSmoothness, {Pt(0, 0.0f)});
  Add(kEnvSurroundCenter, {Pt(0, 0.5f)});
  float x = 9;
  // One unit before the next point the hold segment still gives its start value 0.
  ASSERT_EQ(S_OK, EnvelopeList_EvaluateSurroundPanPath(&list, &x, nullptr, nullptr, nullptr, 999));
  EXPECT_FLOAT_EQ(0.0f, x);
  // Without smoothness the slow segment follows s(x) = x^2 at its midpoint.
  ASSERT_EQ(S_OK, EnvelopeList_EvaluateSurroundPanPath(&list, &x, nullptr, nullptr, nullptr, 1500));
  // Halfway, s is 0.5 * 0.5 = 0.25 and h00 is 0.03125 - 0.1875 + 1 = 0.84375. The segment runs
  // from 1 to 0, so the end adds nothing and the negated x is -0.84375.
  const double s = 0.25, h00 = 2 * s * s * s - 3 * s * s + 1;  // Hermite weight of the start
  EXPECT_NEAR(-h00, x, 1e-6);
}

TEST_F(SurroundPath, MissingEnvelopeLeavesOutputsUntouched) {
  Add(kEnvPan, {Pt(0, 0.5f)});
  Add(kEnvSurroundFrontBack, {Pt(0, 0.5f)});
  Add(kEnvSurroundSmoothness, {Pt(0, 0.5f)});
  float x = 9, y = 9, z = 9, c = 9;
  // The center envelope is missing here; a null list gives the same error.
  EXPECT_EQ(E_UNEXPECTED, EnvelopeList_EvaluateSurroundPanPath(&list, &x, &y, &z, &c, 0));
  EXPECT_EQ(E_UNEXPECTED, EnvelopeList_EvaluateSurroundPanPath(nullptr, &x, &y, &z, &c, 0));
  EXPECT_EQ(9.0f, x);
  EXPECT_EQ(9.0f, y);
  EXPECT_EQ(9.0f, z);
  EXPECT_EQ(9.0f, c);
}

TEST(EnvelopeName, FormatsSourceAndDisplayNames) {
  Envelope* e = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 1, 0, 301, 0, nullptr));
  lstrcpyW(e->pluginName, L"Reverb");
  lstrcpyW(e->paramLabel, L"Room Size");
  wchar_t out[32];
  lstrcpyW(out, L"keep");
  // With a size of 0 not even a terminator is written.
  Envelope_FormatName(e, out, 0);
  EXPECT_STREQ(L"keep", out);
  Envelope_FormatName(e, out, 32);
  EXPECT_STREQ(L"Reverb: Room Size", out);
  // The size counts the terminator, so 8 leaves room for the seven characters of the plugin name
  // and colon.
  Envelope_FormatName(e, out, 8);
  EXPECT_STREQ(L"Reverb:", out);
  wchar_t status[260];
  tQZENVELOPE_PT p{};
  // Times are in units of 100 nanoseconds, so 15000000 is shown as 1.500 seconds.
  p.time = 15000000;
  p.value = 0.25f;
  // The result is the text length without the terminator: 17 for the name and 17 for the rest. A
  // null point leaves the name alone, and a null envelope gives an empty string and 0.
  EXPECT_EQ(34, Envelope_FormatPointStatus(status, 0, &p, e));
  EXPECT_STREQ(L"Reverb: Room Size at 1.500 is 0.25", status);
  EXPECT_EQ(17, Envelope_FormatPointStatus(status, 0, nullptr, e));
  EXPECT_STREQ(L"Reverb: Room Size", status);
  EXPECT_EQ(0, Envelope_FormatPointStatus(status, 0, &p, nullptr));
  EXPECT_STREQ(L"", status);
  Envelope_Destroy(e);
}

}  // namespace
