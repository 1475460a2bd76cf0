/*
 * Checks the stabilization settings record through the functions that reset, print, parse, convert
 * and pack it. Make builds a record from seven numbers and Text prints one; the tests compare the
 * results with StabilizeSettings_Equals or field by field. Settings travel three ways here: as
 * colon-separated text, as a kit block of 16.16 fractions and flag bits, and as six packed bytes.
 * The tests keep their records in locals, but the preset lookup is shared state: the test that
 * installs its own must take it out again, since others expect the built-in values.
 */
#include "model/video/stabilization.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/vocabulary/results.h"

namespace {

// Profile and motion kind keep all 32 bits; the other five are cut to a byte, so an accuracy of
// 300 would become 44. Tests pass odd values on purpose, and nothing is clamped here.
StabilizeSettings Make(int32_t profile, int accuracy, int panTilt, int roll, int32_t motion,
                       int rolling, int fast) {
  StabilizeSettings s{};
  s.profile = profile;
  s.accuracy = static_cast<uint8_t>(accuracy);
  s.panTiltStrength = static_cast<uint8_t>(panTilt);
  s.rollStrength = static_cast<uint8_t>(roll);
  s.motionKind = motion;
  s.rollingShutter = static_cast<uint8_t>(rolling);
  s.fastMotion = static_cast<uint8_t>(fast);
  return s;
}

// The return turns the local buffer into a wstring, so the text outlives the call.
std::wstring Text(const StabilizeSettings& s) {
  wchar_t buffer[kStabilizeTextChars];
  StabilizeSettings_Format(&s, buffer, kStabilizeTextChars);
  return buffer;
}

// The codes are not a dense index, so each row carries its own. Rows 10 and 12 equal rows 3 and 5
// with the rolling-shutter switch on.
TEST(Stabilize, EveryProfileResetsToItsDefaults) {
  struct Row {
    int32_t code;
    StabilizeSettings expected;
  } rows[] = {
      {1, Make(1, 0, 20, 20, 1, 0, 0)},   {2, Make(2, 3, 30, 20, 1, 0, 0)},
      {3, Make(3, 5, 50, 20, 1, 0, 0)},   {4, Make(4, 3, 50, 20, 1, 0, 0)},
      {5, Make(5, 3, 50, 20, 1, 0, 1)},   {6, Make(6, 2, 30, 30, 1, 0, 0)},
      {16, Make(16, 3, 30, 30, 1, 0, 0)}, {17, Make(17, 3, 30, 55, 1, 0, 0)},
      {18, Make(18, 2, 30, 55, 0, 0, 0)}, {10, Make(10, 5, 50, 20, 1, 1, 0)},
      {12, Make(12, 3, 50, 20, 1, 1, 1)}, {7, Make(7, 3, 30, 20, 1, 0, 0)},
  };
  for (const Row& r : rows) {
    // The record starts with 99 and 9s, which no row expects, so a number the reset forgets to
    // write shows up as a difference.
    StabilizeSettings s = Make(99, 9, 9, 9, 9, 1, 1);
    ASSERT_EQ(S_OK, StabilizeSettings_ResetToProfile(&s, r.code)) << r.code;
    EXPECT_TRUE(StabilizeSettings_Equals(&s, &r.expected)) << r.code << ": " << std::string(Text(s).begin(), Text(s).end());
    EXPECT_TRUE(StabilizeSettings_IsProfileDefault(&s)) << r.code;
  }
}

// The cases take in the ends of the ranges: 255 fills a byte, and the negative profile and motion
// kind must keep their sign through the text.
TEST(Stabilize, TextRoundTripsAndParsesTheKnownForm) {
  const StabilizeSettings cases[] = {
      Make(5, 3, 50, 20, 1, 0, 1), Make(0, 0, 0, 0, 0, 0, 0), Make(18, 2, 30, 55, 0, 0, 0),
      Make(12, 5, 255, 0, 2, 1, 1), Make(-7, 1, 1, 1, -3, 1, 0),
  };
  for (const StabilizeSettings& c : cases) {
    // Starting from all ones keeps a parse that skips a field from passing by luck, except where
    // the case itself holds a 1.
    StabilizeSettings back = Make(1, 1, 1, 1, 1, 1, 1);
    ASSERT_EQ(S_OK, StabilizeSettings_Parse(&back, Text(c).c_str()));
    EXPECT_TRUE(StabilizeSettings_Equals(&back, &c));
  }
  // Pins the order of the fields: profile, accuracy, pan and tilt, roll, motion kind, rolling
  // shutter, fast motion.
  EXPECT_EQ(L"5:3:50:20:1:0:1", Text(cases[0]));

  StabilizeSettings s{};
  ASSERT_EQ(S_OK, StabilizeSettings_Parse(&s, L"5:3:50:20:1:0:1"));
  StabilizeSettings five{};
  StabilizeSettings_ResetToProfile(&five, 5);
  EXPECT_TRUE(StabilizeSettings_Equals(&s, &five));
  EXPECT_TRUE(StabilizeSettings_IsProfileDefault(&s));
}

TEST(Stabilize, ParseKeepsWhatTheTextLeavesOutAndRefusesBadText) {
  // Every case begins from this record, so a field the text does not reach must still show its
  // value here: "3" changes the profile and leaves 3, 50, 20, 1, 0, 1 behind it.
  const StabilizeSettings start = Make(5, 3, 50, 20, 1, 0, 1);
  // Refused texts expect the whole start record back. "3:4:abc" has two good fields before the bad
  // one, so parsing must not write to the record until the text is accepted. Empty text is no
  // error but S_FALSE. For the byte fields 300 gives 44, 256 gives 0 and 513 gives 1.
  struct Case {
    const wchar_t* text;
    HRESULT hr;
    StabilizeSettings expected;
  } cases[] = {
      {L"3", S_OK, Make(3, 3, 50, 20, 1, 0, 1)},
      {L"3:4", S_OK, Make(3, 4, 50, 20, 1, 0, 1)},
      {L"6:2:30:30:1:7:-1", S_OK, Make(6, 2, 30, 30, 1, 1, 1)},  // switches become 1
      {L"1:300:256:513:2:0:0", S_OK, Make(1, 44, 0, 1, 2, 0, 0)},  // low bytes
      {L" 2 : 1 :10:10:1:0:0", S_OK, Make(2, 1, 10, 10, 1, 0, 0)},
      {L"1:0:20:20:1:0:0:99", S_OK, Make(1, 0, 20, 20, 1, 0, 0)},  // a newer eighth field
      {L"", S_FALSE, start},
      {L"x", QZ_E_MALFORMED, start},
      {L"3:", QZ_E_MALFORMED, start},
      {L"3;4", QZ_E_MALFORMED, start},
      {L"3:4:5:6:7:8:9x", QZ_E_MALFORMED, start},
      {L"3:4:abc", QZ_E_MALFORMED, start},
      {L"99999999999", QZ_E_MALFORMED, start},
      {L"-", QZ_E_MALFORMED, start},
  };
  for (const Case& c : cases) {
    StabilizeSettings s = start;
    EXPECT_EQ(c.hr, StabilizeSettings_Parse(&s, c.text)) << std::wstring(c.text).size();
    EXPECT_TRUE(StabilizeSettings_Equals(&s, &c.expected)) << std::string(Text(s).begin(), Text(s).end());
  }
  StabilizeSettings s = start;
  EXPECT_EQ(E_POINTER, StabilizeSettings_Parse(&s, nullptr));
}

TEST(Stabilize, KitBlockConversions) {
  // 20 percent of 65536 is 13107.2, stored as 13107. Going back gives 19.9997 percent, so that
  // direction has to round; cutting would lose one percent on every round trip.
  EXPECT_EQ(13107, Stabilize_PercentToFraction(20));
  EXPECT_EQ(20, Stabilize_FractionToPercent(13107));
  EXPECT_EQ(55, Stabilize_FractionToPercent(36044));
  EXPECT_EQ(65536, Stabilize_PercentToFraction(100));

  // An analysis with an old rolling-shutter code stores the plain profile.
  StabilizeSettings old = Make(10, 5, 50, 20, 1, 1, 0);
  StabilizeKitBlock block{};
  ASSERT_EQ(S_OK, StabilizeSettings_ToKitBlock(&old, &block));
  EXPECT_EQ(kKitFlagRollingShutter, block.values[kKitFlags] & kKitFlagRollingShutter);
  EXPECT_EQ(0, block.values[kKitReserved]);
  StabilizeSettings filled{};
  // The profile code passed in is 10, yet 3 comes out: the old code is replaced by its plain
  // profile, and the rolling-shutter switch is read from the block's flag.
  StabilizeSettings_FillFromKitBlock(&filled, &block, 10);
  EXPECT_EQ(3, filled.profile);
  EXPECT_EQ(1, filled.rollingShutter);
  EXPECT_EQ(5, filled.accuracy);

  // Accuracy 2 and out-of-range values go to the block as 2; motion kinds outside 1..2 as 0.
  StabilizeSettings odd = Make(2, 9, 30, 20, 7, 0, 1);
  ASSERT_EQ(S_OK, StabilizeSettings_ToKitBlock(&odd, &block));
  EXPECT_EQ(2, block.values[kKitAccuracy]);
  EXPECT_EQ(0, block.values[kKitMotionKind]);
  EXPECT_EQ(kKitFlagFastMotion, block.values[kKitFlags] & kKitFlagFastMotion);

  // Blocks from the library round-trip through the record within the percent step.
  StabilizeKitBlock analysis{};
  ASSERT_EQ(S_OK, StabilizeKit_GetPreset(8, &analysis));
  // One percent is about 655 units of the fraction, so shifts of 1 and 2 units disappear when the
  // strengths are rounded back and the record still counts as profile 17's default.
  analysis.values[kKitPanTiltStrength] += 1;
  analysis.values[kKitRollStrength] -= 2;
  StabilizeSettings_FillFromKitBlock(&filled, &analysis, 17);
  EXPECT_TRUE(StabilizeSettings_IsProfileDefault(&filled));
  // The two refusals differ: 34 is a bad argument, while 3 is an index with no preset behind it.
  EXPECT_EQ(E_INVALIDARG, StabilizeKit_GetPreset(34, &analysis));
  EXPECT_EQ(QZ_E_NOTFOUND, StabilizeKit_GetPreset(3, &analysis));
}

// One field is changed at a time and put back before the next, so each false answer has a single
// cause. The last check shows that the values alone decide, not whether the record was ever
// edited.
TEST(Stabilize, DefaultsDriftWithAnyEdit) {
  StabilizeSettings s{};
  ASSERT_EQ(S_OK, StabilizeSettings_ResetToProfile(&s, 2));
  s.panTiltStrength = 31;
  EXPECT_FALSE(StabilizeSettings_IsProfileDefault(&s));
  s.panTiltStrength = 30;
  s.rollingShutter = 1;
  EXPECT_FALSE(StabilizeSettings_IsProfileDefault(&s));
  s.rollingShutter = 0;
  s.accuracy = 4;
  EXPECT_FALSE(StabilizeSettings_IsProfileDefault(&s));
  s.accuracy = 3;
  EXPECT_TRUE(StabilizeSettings_IsProfileDefault(&s));
}

// The library's own lookup replaces the built-in presets and its failures reach the caller.
struct LibraryPresets final : IStabilizeKitPresets {
  HRESULT Preset(int32_t index, StabilizeKitBlock* block) override {
    // Fails before writing to the block. The reset to profile 6 below is what runs into this
    // index.
    if (index == 24) return E_FAIL;
    *block = StabilizeKitBlock{};
    // Accuracy 4 and motion kind 2 differ from the built-in profile 3, which has 5 and 1, so the
    // test can tell which lookup answered.
    block->values[kKitAccuracy] = 4;
    block->values[kKitMotionKind] = 2;
    block->values[kKitFlags] = 0x3;  // the preset's own bits
    block->values[kKitReserved] = 77;
    return S_OK;
  }
};

TEST(Stabilize, UsesTheInstalledPresetLookup) {
  LibraryPresets library;
  StabilizeKit_InstallPresets(&library);
  StabilizeSettings s = Make(1, 1, 1, 1, 1, 1, 1);
  ASSERT_EQ(S_OK, StabilizeSettings_ResetToProfile(&s, 3));
  EXPECT_EQ(4, s.accuracy);
  EXPECT_EQ(2, s.motionKind);
  StabilizeKitBlock block{};
  ASSERT_EQ(S_OK, StabilizeSettings_ToKitBlock(&s, &block));
  EXPECT_EQ(0x3, block.values[kKitFlags]);
  // The lookup put 77 here; conversion clears it while the flags of the same preset come through
  // whole.
  EXPECT_EQ(0, block.values[kKitReserved]);
  const StabilizeSettings before = s;
  EXPECT_EQ(E_FAIL, StabilizeSettings_ResetToProfile(&s, 6));
  // A failed lookup must leave the record untouched, not half reset.
  EXPECT_TRUE(StabilizeSettings_Equals(&s, &before));
  // Takes the lookup out of use while the local object still exists; other tests expect built-in
  // values such as accuracy 5 for profile 3.
  StabilizeKit_InstallPresets(nullptr);
}

TEST(Stabilize, PacksSixBytes) {
  uint8_t out[6];
  // Profile and motion kind do not fit a byte, so their low bytes are packed: 0x105 gives 0x05 and
  // 0x102 gives 0x02. Both switches share the second byte, where two ones make 3.
  StabilizeSettings s = Make(0x105, 4, 50, 20, 0x102, 1, 1);
  EXPECT_EQ(out, StabilizeSettings_Pack(&s, out));
  const uint8_t expected[6] = {0x05, 3, 4, 0x02, 50, 20};
  EXPECT_EQ(0, memcmp(expected, out, 6));
  StabilizeSettings none{};
  StabilizeSettings_Init(&none, 0);
  EXPECT_FALSE(StabilizeSettings_IsSet(&none));
  StabilizeSettings_Pack(&none, out);
  EXPECT_EQ(0, out[0]);
  StabilizeSettings_Init(&s, 4);
  EXPECT_TRUE(StabilizeSettings_IsSet(&s));
  EXPECT_EQ(4, StabilizeSettings_GetProfile(&s));
  // Init stores the profile code without its defaults: the strength was 50 before the call and is
  // 50 in profile 4, yet it ends as 0.
  EXPECT_EQ(0, s.panTiltStrength);
}

}  // namespace
