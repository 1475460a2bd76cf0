// A header fader dragged while its track is one of several selected tracks,
// as a user drags it in tavro.exe: the three selected audio tracks (at 0, -6
// and -12 dB) all move by the dragged track's change, each from its own
// value, and the unselected track keeps its volume; Ctrl+Z takes the whole
// gang's change back as one step. The projects a second instance's command
// line saves hold each result.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kGangedFaderTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kGangedFaderListWidth[] = L"10079";
constexpr wchar_t kGangedFaderListMinimized[] = L"10531";
constexpr wchar_t kGangedFaderOpenLastProject[] = L"10004";
constexpr wchar_t kGangedFaderStoredPlacements[] = L"101";
// The dragged track's fader shows this value at once under the pointer.
constexpr wchar_t kGangedFaderUnityTip[] = L"0.0 dB";
// The tracks' volumes in dB: three selected, then one that is not.
constexpr double kGangedFaderStartDb[] = {0.0, -6.0, -12.0, -3.0};
constexpr int kGangedFaderSelectedCount = 3;
constexpr int kGangedFaderTrackCount = 4;
// Where the first track's fader is looked for: columns of the track list
// (the default 250-pixel list) and rows down to below its first header.
constexpr int kGangedFaderColumns[] = {60, 100, 140, 180};
constexpr int kGangedFaderReach = 180;
constexpr int kGangedFaderStepY = 2;
constexpr DWORD kGangedFaderGlanceMs = 20;
constexpr int kGangedFaderDragLeft = 40;  // pixels the fader is dragged down
constexpr double kGangedFaderSameDb = 0.05;
constexpr double kGangedFaderLeastChangeDb = 0.5;

std::wstring GangedFaderQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

double GangedFaderDbOf(float gain) { return 20.0 * std::log10(static_cast<double>(gain)); }

// The empty project tavro.exe made, given four audio tracks at their start
// volumes, the first three selected.
void GangedFaderMakeProject(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  bool added = true;
  for (int i = 0; i < kGangedFaderTrackCount; ++i) {
    QZTRACK* track = nullptr;
    added = added && SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, i, nullptr, FALSE)) && track;
    if (!track) continue;
    track->audio.volume = static_cast<float>(std::pow(10.0, kGangedFaderStartDb[i] / 20.0));
    if (i < kGangedFaderSelectedCount) track->flags |= QZTRACK_F_SELECTED;
    else track->flags &= ~QZTRACK_F_SELECTED;
  }
  const HRESULT written = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_TRUE(added);
  ASSERT_EQ(written, S_OK);
}

// The tracks' volumes (dB) and selection in the project the program saves.
struct GangedFaderSeen {
  std::vector<double> db;
  std::vector<bool> selected;
};

GangedFaderSeen GangedFaderSaved(RunningProgram& program, const std::wstring& saved) {
  GangedFaderSeen seen;
  DeleteFileW(saved.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + GangedFaderQuoted(saved))) return seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) || !project) return seen;
  for (int i = 0; i < kGangedFaderTrackCount; ++i) {
    const QZTRACK* track = Project_GetTrackAt(project, i);
    if (!track) break;
    seen.db.push_back(GangedFaderDbOf(track->audio.volume));
    seen.selected.push_back((track->flags & QZTRACK_F_SELECTED) != 0);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The first track's fader, found as a user finds it: the point where its
// value shows at once.
bool GangedFaderFind(RunningProgram& program, HWND strip, POINT* at) {
  for (int y = 2; y < kGangedFaderReach; y += kGangedFaderStepY)
    for (int x : kGangedFaderColumns)
      if (RestAndReadToolTip(program, strip, POINT{x, y}, kGangedFaderGlanceMs) == kGangedFaderUnityTip) {
        *at = POINT{x, y};
        return true;
      }
  return false;
}

TEST(GangedFaderJourney, DraggingOneSelectedTracksFaderMovesEverySelectedTrackByTheSameChange) {
  const StoreSnapshot kept;
  for (const wchar_t* name : {kGangedFaderListWidth, kGangedFaderListMinimized, kGangedFaderStoredPlacements})
    DeleteStored(name);
  StoreNumber(kGangedFaderOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"GangedFaderJourney");
  const std::wstring made = work + L"empty.tav", project = work + L"four.tav", saved = work + L"dragged.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_NO_FATAL_FAILURE(GangedFaderMakeProject(made, project));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(GangedFaderQuoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kGangedFaderTrackView);
  ASSERT_NE(strip, nullptr);
  const GangedFaderSeen before = GangedFaderSaved(program, saved);
  ASSERT_EQ(before.db.size(), size_t(kGangedFaderTrackCount));
  for (int i = 0; i < kGangedFaderTrackCount; ++i) {
    ASSERT_NEAR(before.db[i], kGangedFaderStartDb[i], kGangedFaderSameDb) << "track " << i;
    ASSERT_EQ(before.selected[i], i < kGangedFaderSelectedCount) << "track " << i << ": the file kept no selection";
  }

  POINT fader{};
  ASSERT_TRUE(GangedFaderFind(program, strip, &fader)) << "no fader of the first track showed its value";
  program.Drag(strip, fader, POINT{fader.x - kGangedFaderDragLeft, fader.y});
  const GangedFaderSeen dragged = GangedFaderSaved(program, saved);
  ASSERT_EQ(dragged.db.size(), size_t(kGangedFaderTrackCount));
  const double change = dragged.db[0] - before.db[0];
  EXPECT_LT(change, -kGangedFaderLeastChangeDb) << "the drag did not lower the dragged track's volume";
  for (int i = 1; i < kGangedFaderSelectedCount; ++i)
    EXPECT_NEAR(dragged.db[i] - before.db[i], change, kGangedFaderSameDb) << "selected track " << i;
  EXPECT_NEAR(dragged.db[kGangedFaderSelectedCount], before.db[kGangedFaderSelectedCount], kGangedFaderSameDb)
      << "the unselected track followed the gang";

  // One undo step takes the whole gang's change back.
  program.PressKeys({VK_CONTROL, 'Z'});
  const GangedFaderSeen undone = GangedFaderSaved(program, saved);
  ASSERT_EQ(undone.db.size(), size_t(kGangedFaderTrackCount));
  for (int i = 0; i < kGangedFaderTrackCount; ++i)
    EXPECT_NEAR(undone.db[i], before.db[i], kGangedFaderSameDb) << "track " << i << " after Ctrl+Z";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
