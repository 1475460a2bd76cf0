// The built-in video presets, their matching, and the user templates in a
// settings key of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "render/videopresets.h"

namespace {

constexpr wchar_t kProduct[] = L"Tavro Presets Test";
constexpr DWORD kVersion = 0x01000000;

class VideoTemplatesTest : public ::testing::Test {
 protected:
  // Each test counts on an empty key, since the indexes it expects (0 and 1, or 31 + 1 in a match)
  // would shift if templates were still stored there. Both loops delete index 0 because the later
  // templates move down by one, so the count falls until it reaches zero.
  void SetUp() override {
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, nullptr, &root), S_OK);
    while (VideoTemplates_Count(root) > 0) VideoTemplates_Delete(root, 0);
  }
  void TearDown() override {
    while (VideoTemplates_Count(root) > 0) VideoTemplates_Delete(root, 0);
    QzMetric_Close(root);
  }
  HQZMETRIC root = nullptr;
};

// Built-in row 5 as a choice the tests can change: 720x480, pixel aspect 10/11, field order 2.
// Each call makes a new one, so a change made in one test never reaches another.
VideoFormatChoice NtscDv() {
  int count = 0;
  return VideoPreset_ChoiceOf(ProjectVideo_GetPresetTable(&count)[5]);
}

TEST(VideoPresets, TheTableIsTheSameEachTimeWithRenderAppliedModes) {
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  ASSERT_EQ(count, 31);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(table[i].kind, 1u);
    // Modes 5 to 9 must carry the flag and the others must not, in every row; the message prints
    // the row and the mode that broke this.
    for (int mode = 0; mode < kStereoModeCount; ++mode)
      EXPECT_EQ(table[i].stereo[mode].cancelWhenRendering, mode >= 5 && mode <= 9 ? 1 : 0) << i << " " << mode;
  }
  EXPECT_EQ(table[5].width, 720u);
  EXPECT_EQ(table[5].height, 480u);
  EXPECT_DOUBLE_EQ(table[5].pixelAspect, 10.0 / 11.0);
  EXPECT_EQ(table[5].fieldOrder, 2u);
  EXPECT_DOUBLE_EQ(table[30].frameRate, 24000.0 / 1001.0);
  // The row is copied out of a second call and compared by its bytes, so the check covers the
  // content and not just the address of the table.
  const VideoPresetRow second = ProjectVideo_GetPresetTable(&count)[14];
  EXPECT_EQ(std::memcmp(&second, &table[14], sizeof(second)), 0);
}

// The presets' ratios once each in table order, each with its first row,
// looked up within 0.0001 of the ratio and no farther.
TEST(VideoPresets, ThePixelAspectListHoldsEachRatioOnceWithItsFirstRow) {
  PixelAspectEntry entries[kPixelAspectListMax];
  const int count = PixelAspectList_Get(entries);
  // The order is that of first appearance in the table, not of size: 118/81 (about 1.4568) comes
  // before 4/3 (about 1.3333).
  const double expected[] = {1.0, 10.0 / 11.0, 40.0 / 33.0, 59.0 / 54.0, 118.0 / 81.0, 4.0 / 3.0};
  ASSERT_EQ(count, static_cast<int>(std::size(expected)));
  int presetCount = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&presetCount);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(entries[i].ratio, expected[i], 1e-4);
    ASSERT_GE(entries[i].presetRow, 0);
    ASSERT_LT(entries[i].presetRow, presetCount);
    EXPECT_NEAR(table[entries[i].presetRow].pixelAspect, entries[i].ratio, 1e-4);
    // Being near the ratio is not enough for presetRow; no row before it may have the ratio too,
    // or it would not be the first.
    for (int row = 0; row < entries[i].presetRow; ++row)
      EXPECT_GT(std::fabs(table[row].pixelAspect - entries[i].ratio), 1e-4) << "an earlier row has the ratio";
    EXPECT_EQ(PixelAspectList_IndexOf(entries[i].ratio), i);
    // The two offsets keep clear of 0.0001 itself, where rounding would decide. The closest
    // expected ratios, 10/11 and 1, lie about 0.09 apart, so 0.0002 cannot land on a neighbour and
    // has to give -1.
    EXPECT_EQ(PixelAspectList_IndexOf(entries[i].ratio + 0.00009), i);
    EXPECT_EQ(PixelAspectList_IndexOf(entries[i].ratio + 0.0002), -1);
  }
  wchar_t label[64];
  PixelAspectList_Label(entries[0], label, 64);
  // Only the first eight characters count here: the ratio with four decimals, a space and the
  // opening bracket. What follows in the brackets is left open.
  EXPECT_EQ(std::wcsncmp(label, L"1.0000 (", 8), 0);
  PixelAspectList_Label(entries[count - 1], label, 64);
  EXPECT_EQ(std::wcsncmp(label, L"1.3333 (", 8), 0);
}

TEST(VideoPresets, ExactAndTolerantMatches) {
  struct Case {
    const char* what;
    void (*change)(VideoFormatChoice*);
    int exact;
    bool named;
  };
  // The exact search takes no deviation at all, while the lookup of a name forgives small ones in
  // rate and aspect. 29.971 is about 0.001 from the NTSC rate and keeps its name; 29.98 is about
  // 0.01 away and loses it. Stereo settings and field order get no tolerance in either.
  const Case cases[] = {
      {"as it is", [](VideoFormatChoice*) {}, 5, true},
      {"rate within 0.005", [](VideoFormatChoice* c) { c->frameRate = 29.971; }, -1, true},
      {"rate off by 0.01", [](VideoFormatChoice* c) { c->frameRate = 29.98; }, -1, false},
      {"aspect within 0.0001", [](VideoFormatChoice* c) { c->pixelAspect += 0.00005; }, -1, true},
      {"a stereoscopic setting", [](VideoFormatChoice* c) { c->stereo[2].swapLeftRight = 1; }, -1, false},
      {"another field order", [](VideoFormatChoice* c) { c->fieldOrder = 1; }, -1, false},
  };
  for (const Case& c : cases) {
    // A fresh choice for each case, so that the changes do not add up.
    VideoFormatChoice choice = NtscDv();
    c.change(&choice);
    EXPECT_EQ(VideoPreset_FindMatch(choice, nullptr, false), c.exact) << c.what;
    wchar_t name[260];
    EXPECT_EQ(VideoPreset_NameForSettings(choice, nullptr, name, 260), c.named) << c.what;
  }
  EXPECT_EQ(FrameRateTable_IndexOf(29.97), 7);
  EXPECT_EQ(FrameRateTable_IndexOf(29.9), -1);
  EXPECT_EQ(GammaTable_IndexOf(2.222), 1);
}

TEST_F(VideoTemplatesTest, SavedTemplatesReadBackMatchAndMoveDownWhenOneGoes) {
  VideoFormatChoice wide = NtscDv();
  wide.width = 1000;
  wide.height = 500;
  VideoFormatChoice tall = wide;
  tall.height = 2000;
  int index = -1;
  ASSERT_EQ(VideoTemplates_Save(root, L"Wide", VideoPreset_RowOf(wide), &index), S_OK);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(VideoTemplates_Save(root, L"Tall", VideoPreset_RowOf(tall), &index), S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(VideoTemplates_Count(root), 2);
  // User templates are numbered on from the built-in rows 0 to 30, so the second one is 31 + 1 =
  // 32. With the last argument false they are not searched, and no built-in row has this size.
  EXPECT_EQ(VideoPreset_FindMatch(tall, root, true), 31 + 1);
  EXPECT_EQ(VideoPreset_FindMatch(tall, root, false), -1);
  wchar_t name[260];
  ASSERT_TRUE(VideoPreset_NameForSettings(wide, root, name, 260));
  EXPECT_NE(std::wstring(name).find(L"Wide"), std::wstring::npos);
  EXPECT_TRUE(VideoTemplates_IsCustomName(root, L"Tall"));
  // Saved again under its name: replaced in place.
  ASSERT_EQ(VideoTemplates_Save(root, L"Wide", VideoPreset_RowOf(tall), &index), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(VideoTemplates_Count(root), 2);
  ASSERT_EQ(VideoTemplates_Delete(root, 0), S_OK);
  // Both templates hold the tall row by now, so it is the name read below that tells which of them
  // is left.
  ASSERT_EQ(VideoTemplates_Count(root), 1);
  VideoTemplates_GetName(root, 0, name, 260);
  EXPECT_STREQ(name, L"Tall");
  VideoPresetRow row{};
  ASSERT_TRUE(VideoTemplates_GetRow(root, 0, &row));
  EXPECT_EQ(row.height, 2000u);
  EXPECT_EQ(row.nameId, 0u);
  ASSERT_EQ(VideoTemplates_Delete(root, 0), S_OK);
  EXPECT_EQ(VideoTemplates_Count(root), 0);
  // Deleting from an empty list is an error, not a quiet success, which is why the fixture's loops
  // ask for the count first.
  EXPECT_EQ(VideoTemplates_Delete(root, 0), E_INVALIDARG);
}

TEST_F(VideoTemplatesTest, ARowOfAnotherSizeCountsButNeverReadsOrMatches) {
  HQZMETRIC rows = nullptr;
  ASSERT_EQ(QzMetric_OpenSubKey(root, L"VideoProProfiles", &rows), S_OK);
  // A value of 100 bytes stands where a whole row is expected. It takes up an index and is
  // counted, but GetRow refuses it, and a search that includes the user templates passes over it
  // and still finds built-in row 5.
  const uint8_t shortRow[100] = {1};
  ASSERT_EQ(QzSetMetricBinary(rows, 0, shortRow, sizeof(shortRow)), S_OK);
  QzMetric_Close(rows);
  EXPECT_EQ(VideoTemplates_Count(root), 1);
  VideoPresetRow row{};
  EXPECT_FALSE(VideoTemplates_GetRow(root, 0, &row));
  EXPECT_EQ(VideoPreset_FindMatch(NtscDv(), root, true), 5);
}

}  // namespace

// A custom name skips every name a built-in or user template carries: the
// word alone first, then numbered from 1.
TEST_F(VideoTemplatesTest, CustomNamesAreNumberedPastTheNamesTaken) {
  VideoFormatChoice wide = NtscDv();
  wide.width = 1000;
  wide.height = 500;
  wide.frameRate = 25.0;
  VideoFormatChoice other = wide;
  other.fieldOrder = 2;
  wchar_t name[260];
  ASSERT_TRUE(VideoPreset_CustomName(wide, root, name, 260));
  EXPECT_STREQ(name, L"Custom (1000x500, 25.000 fps)");
  for (const wchar_t* taken : {L"Custom (1000x500, 25.000 fps)", L"Custom1 (1000x500, 25.000 fps)"})
    ASSERT_EQ(VideoTemplates_Save(root, taken, VideoPreset_RowOf(other), nullptr), S_OK);
  ASSERT_TRUE(VideoPreset_CustomName(wide, root, name, 260));
  EXPECT_STREQ(name, L"Custom2 (1000x500, 25.000 fps)");
  // A capacity of 0 has no room even for the terminator, so the call must report failure.
  EXPECT_FALSE(VideoPreset_CustomName(wide, root, name, 0));
}
