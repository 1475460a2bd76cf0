// The pop-up volume fader of a narrow audio track header, as a user meets it
// in tavro.exe: with the track list narrowed (its kept width) and the tone's
// track one row high, the header has no room for its volume slider and shows
// the pop-up fader's button instead. Clicked, the button opens a small fader
// window beside it; Page Down there lowers the track's volume a dB a press,
// Up raises it a tenth, and Enter closes the pop-up. The project saved from a
// second instance's command line holds the new volume; a second tap on the
// button, the pointer not moved, opens it again, and Escape closes the
// pop-up too and keeps what was set.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPopupVolumeTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPopupVolumeFaderClass[] = L"QzKrn_Fader_Class";
constexpr wchar_t kPopupVolumeListWidth[] = L"10079";
constexpr wchar_t kPopupVolumeListMinimized[] = L"10531";
constexpr wchar_t kPopupVolumeOpenLastProject[] = L"10004";
constexpr wchar_t kPopupVolumeStoredPlacements[] = L"101";
constexpr wchar_t kPopupVolumeButtonTip[] = L"Volume fader";
constexpr wchar_t kPopupVolumeLongName[] = L"A tone whose name runs far past the box of its header";
// A list this narrow leaves a one-row header no room for the volume slider.
constexpr int kPopupVolumeNarrowList = 248;
constexpr int kPopupVolumeOneRow = 24;  // pixels: a track of one row of controls
constexpr int kPopupVolumeStepX = 4, kPopupVolumeStepY = 3;
constexpr int kPopupVolumeReach = 140;  // the first track's row lies above this
constexpr DWORD kPopupVolumeGlanceMs = 20;
constexpr DWORD kPopupVolumeRestMs = 900;  // the system's hover delay is 500 ms
constexpr int kPopupVolumeAwayFromBottom = 4;


double PopupVolumeGainOfDb(double db) { return std::pow(10.0, db / 20.0); }

// The tone's project, its track one row high and named longer than its box
// (so that the name's tip, which shows at once, tells the row).
void PopupVolumeMakeProject(const std::wstring& tone, const std::wstring& made, const std::wstring& saved) {
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* track = Project_GetTrackAt(project, 0);
  const HRESULT named = track ? Track_SetName(project, track, kPopupVolumeLongName) : E_FAIL;
  if (track) track->height = kPopupVolumeOneRow;
  const HRESULT written = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_EQ(named, S_OK);
  ASSERT_EQ(written, S_OK);
}

// The point of the track list where the pop-up fader's button shows, found
// as the user finds it: the name's tip tells the row, a rest on the row's
// points right of it names the button.
bool PopupVolumeFindButton(RunningProgram& program, HWND strip, POINT* at, std::wstring* seen) {
  int row = -1, nameX = 0;
  for (int y = 2; y < kPopupVolumeReach && row < 0; y += kPopupVolumeStepY)
    for (int x = 4; x < kPopupVolumeNarrowList && row < 0; x += kPopupVolumeStepX * 2)
      if (RestAndReadToolTip(program, strip, POINT{x, y}, kPopupVolumeGlanceMs) == kPopupVolumeLongName) {
        row = y;
        nameX = x;
      }
  if (row < 0) {
    *seen = L"no name tip";
    return false;
  }
  *seen = L"row " + std::to_wstring(row) + L": ";
  for (int dy : {0, -kPopupVolumeStepY, kPopupVolumeStepY})
    for (int x = nameX; x < kPopupVolumeNarrowList; x += kPopupVolumeStepX) {
      const POINT p{x, row + dy};
      const std::wstring tip = RestAndReadToolTip(program, strip, p, kPopupVolumeRestMs);
      if (!tip.empty()) *seen += L"[" + tip + L"] ";
      if (tip == kPopupVolumeButtonTip) {
        *at = p;
        return true;
      }
    }
  return false;
}

// The pop-up's fader window while the pop-up shows, or null.
HWND PopupVolumeFader(RunningProgram& program) {
  HWND focus = program.FocusWindow();
  if (!focus) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(focus, name, 64);
  return std::wstring(name) == kPopupVolumeFaderClass && IsWindowVisible(focus) ? focus : nullptr;
}

// Clicks the button, types `keys` on the pop-up's fader and closes it with
// `closeKey`. With `restFirst` the pointer comes onto the button and rests
// there first; without, it clicks where it already is, as a pen or a touch
// pad taps again at the point of its last tap (the system may count that
// press as a double click's second).
void PopupVolumeSetByKeys(RunningProgram& program, HWND strip, POINT button, const std::vector<WORD>& keys,
                          WORD closeKey, bool restFirst) {
  // The frame in front again (a second instance had the screen), the timeline focused.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  if (restFirst) {
    // The pointer comes onto the button from the event area and rests there
    // until the button names itself, then clicks.
    RECT client{};
    GetClientRect(strip, &client);
    program.MoveMouse(strip, POINT{client.right * 2 / 3, client.bottom - kPopupVolumeAwayFromBottom});
    ASSERT_STEP(program.WaitUntil([&] { return ShownToolTip(program) == nullptr; }), program);
    ASSERT_EQ(RestAndReadToolTip(program, strip, button, kPopupVolumeRestMs), kPopupVolumeButtonTip);
  }
  program.Click(strip, button);
  HWND fader = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (fader = PopupVolumeFader(program)) != nullptr; }), program)
      << "the button opened no fader";
  HWND popup = GetAncestor(fader, GA_ROOT);
  RECT shown{}, list{};
  GetWindowRect(popup, &shown);
  GetWindowRect(strip, &list);
  POINT onScreen = button;
  ClientToScreen(strip, &onScreen);
  EXPECT_LE(std::abs((shown.left + shown.right) / 2 - onScreen.x), (shown.right - shown.left))
      << "the pop-up did not open beside its button";
  for (WORD key : keys) program.PressKeysHere({key});
  program.PressKeysHere({closeKey});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindowVisible(popup) || !IsWindow(popup); }), program)
      << "the pop-up stayed open";
}

float PopupVolumeSavedVolume(RunningProgram& program, const std::wstring& saved) {
  DeleteFileW(saved.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return -1.0f;
  const ProjectSeen project = ReadProject(saved);
  return project.tracks.empty() ? -1.0f : project.tracks[0].volume;
}

TEST(PopupVolumeJourney, TheNarrowHeadersPopUpFaderSetsTheTracksVolume) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"PopupVolumeJourney");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring project = work + L"narrow.tav", saved = work + L"set.tav";
  ASSERT_NO_FATAL_FAILURE(PopupVolumeMakeProject(tone, work + L"made.tav", project));
  StoreNumber(kPopupVolumeOpenLastProject, 0);
  DeleteStored(kPopupVolumeStoredPlacements);
  StoreNumber(kPopupVolumeListMinimized, 0);
  StoreNumber(kPopupVolumeListWidth, kPopupVolumeNarrowList);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kPopupVolumeTrackView);
  ASSERT_NE(strip, nullptr);
  POINT button{};
  std::wstring seen;
  ASSERT_TRUE(PopupVolumeFindButton(program, strip, &button, &seen))
      << "no pop-up fader button on the narrow header; shown: " << Narrow(seen);

  // Three pages down and one line up: -2.9 dB.
  ASSERT_NO_FATAL_FAILURE(PopupVolumeSetByKeys(program, strip, button, {VK_NEXT, VK_NEXT, VK_NEXT, VK_UP}, VK_RETURN, true));
  EXPECT_NEAR(PopupVolumeSavedVolume(program, saved), PopupVolumeGainOfDb(-2.9), 1e-3);
  // Opened again by a tap where the pointer rests, it starts from the track's
  // volume: a page up gives -1.9 dB, which Escape keeps.
  ASSERT_NO_FATAL_FAILURE(PopupVolumeSetByKeys(program, strip, button, {VK_PRIOR}, VK_ESCAPE, false));
  EXPECT_NEAR(PopupVolumeSavedVolume(program, saved), PopupVolumeGainOfDb(-1.9), 1e-3);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
