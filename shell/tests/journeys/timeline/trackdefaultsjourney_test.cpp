// Default track properties as the user sets them: a right click on an audio
// track's header, Automation Settings on, then "Set Default Track
// Properties" with the automation box ticked and OK. The program keeps the
// defaults and the ticks when it closes, and started again shows the last
// ticks in the dialog; Cancel there changes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kAutomationShown[] = L"11294";  // "A: Show automation ctrls"
constexpr wchar_t kLastChoice[] = L"11302";
constexpr wchar_t kTrackDefaultsJourneyOpenLastProject[] = L"10004";
constexpr wchar_t kTrackDefaultsJourneyLastProject[] = L"10006";
constexpr wchar_t kTrackDefaultsJourneyStoredPlacements[] = L"101";
constexpr wchar_t kTrackDefaultsJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDialogTitle[] = L"Set Default Track Properties";
constexpr int kAutomationBox = 1921;
constexpr int kVideoHeightBox = 1434;
constexpr DWORD kAutomationTick = 0x40;
constexpr int kHeaderX = 40;       // on the name side of the first track's header
constexpr int kFirstRowY = 8;      // where the search for the first track's header begins

// The journey starts from a first run's layout and no stored defaults, and
// leaves none behind for the journeys after it.
struct ForgetTheDefaults {
  ForgetTheDefaults() {
    Forget();
    StoreNumber(kTrackDefaultsJourneyOpenLastProject, 0);
  }
  ~ForgetTheDefaults() {
    Forget();
    DeleteStored(kTrackDefaultsJourneyOpenLastProject);
  }
  static void Forget() {
    for (const wchar_t* name : {kAutomationShown, kLastChoice, kTrackDefaultsJourneyLastProject, kTrackDefaultsJourneyStoredPlacements}) DeleteStored(name);
  }
};

HWND DefaultsDialog(RunningProgram& program) {
  HWND box = program.OpenBox();
  return box && WindowText(box) == kDialogTitle ? box : nullptr;
}

TEST(TrackDefaultsJourney, TheAutomationDefaultAndTheTicksSurviveARestart) {
  const ForgetTheDefaults forget;
  int y = kFirstRowY;
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"\"" + MediaFolder() + L"tone.wav\"")) << program.Failure();
    HWND strip = program.FindChild(kTrackDefaultsJourneyTrackViewClass);
    ASSERT_NE(strip, nullptr);
    program.AllowBoxes(true);
    // Automation Settings on for the track, then the dialog from its menu.
    ASSERT_TRUE(ChooseFromTrackMenu(
        program, strip, kHeaderX, 'U', [&] { return !MenuOpen(); }, &y))
        << "no track menu found down the track list";
    ASSERT_TRUE(ChooseFromTrackMenu(
        program, strip, kHeaderX, 'K', [&] { return DefaultsDialog(program) != nullptr; }, &y))
        << "the track menu did not open the dialog";
    HWND dialog = DefaultsDialog(program);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kVideoHeightBox))) << "the video boxes are grey for an audio track";
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kAutomationBox), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    program.ClickBoxButton(dialog, kAutomationBox);
    ASSERT_TRUE(program.WaitUntil(
        [&] { return SendMessageW(GetDlgItem(dialog, kAutomationBox), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    program.ClickBoxButton(dialog, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kAutomationShown), 1) << "the track's automation controls became the default";
  EXPECT_EQ(StoredNumber(kLastChoice), static_cast<long>(kAutomationTick)) << "the ticks are kept";
  {
    RunningProgram again;
    ASSERT_TRUE(again.StartIdle(L"\"" + MediaFolder() + L"tone.wav\"")) << again.Failure();
    HWND strip = again.FindChild(kTrackDefaultsJourneyTrackViewClass);
    ASSERT_NE(strip, nullptr);
    again.AllowBoxes(true);
    ASSERT_TRUE(ChooseFromTrackMenu(
        again, strip, kHeaderX, 'K', [&] { return DefaultsDialog(again) != nullptr; }, &y));
    HWND dialog = DefaultsDialog(again);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kAutomationBox), BM_GETCHECK, 0, 0), BST_CHECKED)
        << "the last ticks come back";
    again.ClickBoxButton(dialog, IDCANCEL);
    ASSERT_TRUE(again.WaitUntil([&] { return !IsWindow(dialog); })) << again.Failure();
    again.AllowBoxes(false);
    again.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(StoredNumber(kAutomationShown), 1) << "Cancel changed nothing";
}

}  // namespace
}  // namespace journey
