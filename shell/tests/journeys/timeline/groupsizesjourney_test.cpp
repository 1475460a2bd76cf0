// The track list's group rows as the user sizes them, through restarts of
// tavro.exe. The user's settings come from an earlier version, which kept the
// skins file's name and icons section where the group rows' sizes are kept
// now: the first start moves them to the skin's own settings (the skin keeps
// them, the group rows take their defaults). Then the user sets "Desired group
// header height for drawing" and "Width of grouping lane" in the stored
// settings, and each start draws the group's header row that high and its
// grouping lane that wide, read from the screen: the lane's colour beside the
// members' headers begins below the header row and is as wide as the setting
// (less its two-pixel bracket line).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/headers/trackgroup.h"

namespace journey {
namespace {

constexpr wchar_t kGroupHeight[] = L"11219", kLaneWidth[] = L"11221";
constexpr wchar_t kSkinScheme[] = L"11051", kSkinUseFile[] = L"11379", kSkinFileName[] = L"11058",
                  kSkinIcons[] = L"11387";
constexpr wchar_t kGroupSizesOpenLastProject[] = L"10004";
constexpr wchar_t kGroupSizesStoredPlacements[] = L"101";
constexpr wchar_t kGroupSizesTrackListWidth[] = L"10079";
constexpr wchar_t kGroupSizesTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEarlierSkinsFile[] = L"earlier skins.ini";
constexpr wchar_t kEarlierIcons[] = L"EarlierIcons";
// The lane's colour (the headers' bracket column) and its line's width.
constexpr uint32_t kLaneColour = 0x7080A8;
constexpr int kBracketLine = 2;
// The part of the strip read: the list's left columns down past both members.
constexpr int kPartWidth = 72, kPartHeight = 360;

struct LaneSeen {
  int top = -1;    // the first row of the strip showing the lane
  int width = -1;  // the lane's pixels across that row, ten rows further down
};

// The lane as the frame shows it in the strip's top left part.
LaneSeen SeeLane(RunningProgram& program, HWND strip) {
  POINT corner{0, 0};
  MapWindowPoints(strip, program.Frame(), &corner, 1);
  const RECT part{corner.x, corner.y, corner.x + kPartWidth, corner.y + kPartHeight};
  LaneSeen seen;
  program.WaitUntil([&] {
    const std::vector<uint32_t> pixels = program.AskFramePart(part);
    if (pixels.size() != static_cast<size_t>(kPartWidth) * kPartHeight) return false;
    seen = LaneSeen{};
    for (int y = 0; y < kPartHeight && seen.top < 0; ++y)
      for (int x = 0; x < kPartWidth; ++x)
        if (pixels[static_cast<size_t>(y) * kPartWidth + x] == kLaneColour) {
          seen.top = y;
          break;
        }
    if (seen.top < 0 || seen.top + 10 >= kPartHeight) return false;
    const uint32_t* row = &pixels[static_cast<size_t>(seen.top + 10) * kPartWidth];
    seen.width = static_cast<int>(std::count(row, row + kPartWidth, kLaneColour));
    return true;
  }, 5000);
  return seen;
}

// Starts on the grouped project, reads the lane and ends the program.
LaneSeen RunAndSee(const std::wstring& project) {
  RunningProgram program;
  EXPECT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND strip = program.FindChild(kGroupSizesTrackViewClass);
  EXPECT_NE(strip, nullptr);
  const LaneSeen seen = strip ? SeeLane(program, strip) : LaneSeen{};
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return seen;
}

// The empty project as tavro.exe made it, given three audio tracks, the
// first two of them grouped.
void AddGroupOfTwo(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  for (int i = 0; i < 3; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, i, nullptr, FALSE)));
  }
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, 1), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(GroupSizesJourney, TheEarlierSkinSettingsMoveAndTheGroupRowsTakeTheirStoredSizes) {
  const StoreSnapshot snapshot;
  for (const wchar_t* name : {kGroupSizesStoredPlacements, kGroupSizesTrackListWidth, kSkinScheme, kSkinUseFile,
                              kSkinFileName, kSkinIcons, L"11217", L"11218"})
    DeleteStored(name);
  StoreNumber(kGroupSizesOpenLastProject, 0);
  // The earlier version's skin settings, the skins file not in use.
  StoreNumber(L"11218", 0);
  StoreText(kGroupHeight, kEarlierSkinsFile);
  StoreText(kLaneWidth, kEarlierIcons);

  const std::wstring work = WorkFolder(L"group sizes");
  const std::wstring empty = work + L"empty.tav", grouped = work + L"grouped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(AddGroupOfTwo(empty, grouped));
  EXPECT_EQ(StoredText(kSkinFileName), kEarlierSkinsFile) << "the first start did not keep the skins file's name";
  EXPECT_EQ(StoredText(kSkinIcons), kEarlierIcons) << "the first start did not keep the icons section";
  EXPECT_EQ(StoredNumber(kSkinUseFile), 0);
  EXPECT_TRUE(StoredText(kGroupHeight).empty()) << "the skins file's name stayed at the group height's id";

  const LaneSeen defaults = RunAndSee(grouped);
  EXPECT_EQ(defaults.width, 12 - kBracketLine) << "the default lane is not 12 pixels wide";

  StoreNumber(kGroupHeight, 70);
  StoreNumber(kLaneWidth, 40);
  const LaneSeen wide = RunAndSee(grouped);
  StoreNumber(kGroupHeight, 40);
  StoreNumber(kLaneWidth, 20);
  const LaneSeen narrow = RunAndSee(grouped);
  EXPECT_EQ(wide.width, 40 - kBracketLine);
  EXPECT_EQ(narrow.width, 20 - kBracketLine);
  ASSERT_GE(wide.top, 0);
  ASSERT_GE(narrow.top, 0);
  EXPECT_EQ(wide.top - narrow.top, 70 - 40) << "the group header row does not take the stored height";
  EXPECT_GT(wide.top, defaults.top) << "the tall header row starts the lane no lower than the default";
  // The starts kept the user's sizes and the skin's settings.
  EXPECT_EQ(StoredNumber(kGroupHeight), 40);
  EXPECT_EQ(StoredNumber(kLaneWidth), 20);
  EXPECT_EQ(StoredText(kSkinFileName), kEarlierSkinsFile);
}

// Both sizes typed on the Preferences' Internal page while the grouped
// project is open: at OK the lane is drawn as wide as typed and the header
// row taller, with no restart, and both values are kept.
TEST(GroupSizesJourney, SizesTypedOnTheInternalPageShowAtOnce) {
  const StoreSnapshot snapshot;
  for (const wchar_t* name : {kGroupSizesStoredPlacements, kGroupSizesTrackListWidth, kGroupHeight, kLaneWidth})
    DeleteStored(name);
  StoreNumber(kGroupSizesOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"group sizes typed");
  const std::wstring empty = work + L"empty.tav", grouped = work + L"grouped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(AddGroupOfTwo(empty, grouped));
  constexpr int kTypedLane = 30, kTypedHeight = 60;
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(grouped))) << program.Failure();
    HWND strip = program.FindChild(kGroupSizesTrackViewClass);
    ASSERT_NE(strip, nullptr);
    const LaneSeen before = SeeLane(program, strip);
    ASSERT_EQ(before.width, 12 - kBracketLine) << "the default lane is not 12 pixels wide";
    HWND sheet = nullptr;
    HWND page = OpenInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    ASSERT_TRUE(InternalTypeRow(program, page, L"grouping lane", L"Width of grouping lane", L"12",
                                  std::to_wstring(kTypedLane)))
        << program.Failure();
    ASSERT_TRUE(InternalTypeRow(program, page, L"group header height", L"Desired group header height for drawing",
                                  L"16", std::to_wstring(kTypedHeight)))
        << program.Failure();
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    LaneSeen after;
    EXPECT_TRUE(program.WaitUntil([&] {
      after = SeeLane(program, strip);
      return after.width == kTypedLane - kBracketLine;
    })) << "the lane is " << after.width << " pixels wide after OK";
    EXPECT_GT(after.top, before.top) << "the taller group header row did not move the lane down";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kLaneWidth), kTypedLane);
  EXPECT_EQ(StoredNumber(kGroupHeight), kTypedHeight);
}

}  // namespace
}  // namespace journey
