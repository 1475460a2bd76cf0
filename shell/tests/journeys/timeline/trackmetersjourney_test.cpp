// The header meters' settings as the user changes them from an audio track's
// header menu (its Meters submenu: a range, Hold Valleys, Show Output Meters),
// through restarts of tavro.exe: the program keeps them in its settings when
// it closes, and started again it takes them back (a run that did not read
// them would store the defaults, that is none, at its close).
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

constexpr wchar_t kMetersJourneyShown[] = L"11390";       // "Enable track output meters"
constexpr wchar_t kMetersJourneyHorizontal[] = L"11391";  // "Horizontal track output meters"
constexpr wchar_t kMetersJourneyFloor[] = L"11392";       // "Track Output Meter Floor"
constexpr wchar_t kMetersJourneyStyle[] = L"11393";       // "Track Output Meter Style"
constexpr wchar_t kMetersJourneyOpenLastProject[] = L"10004";
constexpr wchar_t kMetersJourneyLastProject[] = L"10006";
constexpr wchar_t kMetersJourneyStoredPlacements[] = L"101";
constexpr wchar_t kMetersJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kMetersJourneyHeaderX = 40;
constexpr int kMetersJourneyFirstY = 8;
// "-&24 to 0 dB" gives the floor 16; the factory look 0x761C with Hold
// Valleys (0x100) on.
constexpr long kMetersJourneyFloor24 = 16;
constexpr long kMetersJourneyStyleWithValleys = 0x771C;

struct ForgetTheMeters {
  ForgetTheMeters() {
    Forget();
    StoreNumber(kMetersJourneyOpenLastProject, 0);
  }
  ~ForgetTheMeters() {
    Forget();
    DeleteStored(kMetersJourneyOpenLastProject);
  }
  static void Forget() {
    for (const wchar_t* name : {kMetersJourneyShown, kMetersJourneyHorizontal, kMetersJourneyFloor, kMetersJourneyStyle,
                                kMetersJourneyLastProject, kMetersJourneyStoredPlacements})
      DeleteStored(name);
  }
};

HWND StartWithTone(RunningProgram& program) {
  EXPECT_TRUE(program.StartIdle(L"\"" + MediaFolder() + L"tone.wav\"")) << program.Failure();
  return program.FindChild(kMetersJourneyTrackViewClass);
}

// The track's header menu, its Meters submenu, then the item's mnemonic;
// false when no Meters submenu opened or the menus stayed open.
bool ChooseMetersItem(RunningProgram& program, HWND strip, WORD item, int* y) {
  if (!ChooseFromTrackMenu(program, strip, kMetersJourneyHeaderX, 'M', [] { return OpenMenuCount() >= 2; }, y))
    return false;
  TapKeys({item});
  if (program.WaitUntil([] { return !MenuOpen(); }, 3000)) return true;
  CloseMenus(program);
  return false;
}

void CloseWithoutSaving(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrackMetersJourney, TheMeterSettingsOfTheHeaderMenuSurviveRestarts) {
  const ForgetTheMeters forget;
  int y = kMetersJourneyFirstY;
  {
    RunningProgram program;
    HWND strip = StartWithTone(program);
    ASSERT_NE(strip, nullptr);
    program.AllowBoxes(true);
    ASSERT_TRUE(ChooseMetersItem(program, strip, '2', &y)) << "no Meters submenu found down the track list";
    ASSERT_TRUE(ChooseMetersItem(program, strip, 'V', &y));
    ASSERT_TRUE(ChooseMetersItem(program, strip, 'O', &y));
    program.AllowBoxes(false);
    CloseWithoutSaving(program);
  }
  EXPECT_EQ(StoredNumber(kMetersJourneyFloor), kMetersJourneyFloor24) << "the chosen range was not kept";
  EXPECT_EQ(StoredNumber(kMetersJourneyStyle), kMetersJourneyStyleWithValleys) << "Hold Valleys was not kept";
  EXPECT_EQ(StoredNumber(kMetersJourneyShown), 0) << "hiding the output meters was not kept";
  EXPECT_EQ(StoredNumber(kMetersJourneyHorizontal), -1) << "the orientation was not touched: its default stores nothing";
  {
    // Started again with the meters hidden, the user turns them across the
    // rows: the run took the hidden meters and the range back.
    RunningProgram program;
    HWND strip = StartWithTone(program);
    ASSERT_NE(strip, nullptr);
    program.AllowBoxes(true);
    ASSERT_TRUE(ChooseMetersItem(program, strip, 'T', &y)) << "no Meters submenu in the second run";
    program.AllowBoxes(false);
    CloseWithoutSaving(program);
  }
  EXPECT_EQ(StoredNumber(kMetersJourneyHorizontal), 1);
  EXPECT_EQ(StoredNumber(kMetersJourneyShown), 0) << "the second run did not take the hidden meters back";
  EXPECT_EQ(StoredNumber(kMetersJourneyFloor), kMetersJourneyFloor24) << "the second run did not take the range back";
  EXPECT_EQ(StoredNumber(kMetersJourneyStyle), kMetersJourneyStyleWithValleys);
}

}  // namespace
}  // namespace journey
