// A header slider dragged while its track is one of several selected tracks
// of its kind, as a user drags it in tavro.exe: the three selected audio
// tracks' volume faders (at 12, 6 and 0 dB), or the three selected video
// tracks' level sliders (at 100, 80 and 60 %), all move by the dragged
// track's change, each from its own value, and the unselected track keeps
// its value; a click left of the thumb steps the gang a page down the same
// way; Ctrl+Z takes each of those changes back as one step. The projects a
// second instance's command line saves hold each result.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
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
constexpr int kGangedFaderSelectedCount = 3;
constexpr int kGangedFaderTrackCount = 4;

// A kind of track and its slider: the values the tracks start at (three
// selected, then one that is not) in the units the journey compares (dB of
// the volume, per cent of the level), and the value the dragged track's
// slider shows at once under the pointer: its top, so that the slider's
// thumb stands at its right end.
struct GangedFaderCase {
  const char* name;
  int trackType;
  double start[kGangedFaderTrackCount];
  const wchar_t* firstTip;
  double least;  // the least change a drag or a page step makes
  double same;   // two changes this close are the same
};

constexpr GangedFaderCase kGangedFaderCases[] = {
    {"audio volume", QZTRACK_AUDIO, {12.0, 6.0, 0.0, -3.0}, L"12.0 dB", 0.5, 0.05},
    {"video level", QZTRACK_VIDEO, {100.0, 80.0, 60.0, 90.0}, L"100.0 %", 0.5, 0.15},
};
// Where the first track's fader is looked for: columns of the track list
// (the default 250-pixel list) and rows down to below its first header.
constexpr int kGangedFaderColumns[] = {60, 100, 140, 180};
constexpr int kGangedFaderReach = 180;
constexpr int kGangedFaderStepY = 2;
constexpr int kGangedFaderStepX = 2;
constexpr int kGangedFaderListWidthPx = 250;
constexpr int kGangedFaderThumbInset = 2;  // pixels in from the slider's right end
constexpr DWORD kGangedFaderGlanceMs = 20;
constexpr int kGangedFaderDragLeft = 40;  // pixels the fader is dragged down


// The slider's value of a track in the case's units (a video track's level
// slider sets its static level, which its first block keeps).
double GangedFaderValueOf(const GangedFaderCase& c, const QZTRACK* track) {
  if (c.trackType == QZTRACK_AUDIO) return 20.0 * std::log10(static_cast<double>(track->audio.volume));
  return 100.0 * track->video.blocks[0].level;
}

void GangedFaderSetValue(const GangedFaderCase& c, QZTRACK* track, double value) {
  if (c.trackType == QZTRACK_AUDIO) track->audio.volume = static_cast<float>(std::pow(10.0, value / 20.0));
  else track->video.blocks[0].level = static_cast<float>(value / 100.0);
}

// The empty project tavro.exe made, given four tracks of the case's kind at
// their start values, the first three selected.
void GangedFaderMakeProject(const GangedFaderCase& c, const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  bool added = true;
  for (int i = 0; i < kGangedFaderTrackCount; ++i) {
    QZTRACK* track = nullptr;
    added = added && SUCCEEDED(Project_AddTrack(&track, project, c.trackType, i, nullptr, FALSE)) && track;
    if (!track) continue;
    GangedFaderSetValue(c, track, c.start[i]);
    if (i < kGangedFaderSelectedCount) track->flags |= QZTRACK_F_SELECTED;
    else track->flags &= ~QZTRACK_F_SELECTED;
  }
  const HRESULT written = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_TRUE(added);
  ASSERT_EQ(written, S_OK);
}

// The tracks' values and selection in the project the program saves.
struct GangedFaderSeen {
  std::vector<double> value;
  std::vector<bool> selected;
};

GangedFaderSeen GangedFaderSaved(const GangedFaderCase& c, RunningProgram& program, const std::wstring& saved) {
  GangedFaderSeen seen;
  DeleteFileW(saved.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) {
    ADD_FAILURE() << "the save was not handed over: " << program.Failure();
    return seen;
  }
  // The file opens once the save has written it whole.
  QZPROJECT* project = nullptr;
  program.WaitUntil([&] { return SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project; });
  if (!project) return seen;
  for (int i = 0; i < kGangedFaderTrackCount; ++i) {
    const QZTRACK* track = Project_GetTrackAt(project, i);
    if (!track) break;
    seen.value.push_back(GangedFaderValueOf(c, track));
    seen.selected.push_back((track->flags & QZTRACK_F_SELECTED) != 0);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The first track's slider, found as a user finds it: the points where its
// value shows at once; `*at` takes the rightmost, its thumb at the top.
bool GangedFaderFind(const GangedFaderCase& c, RunningProgram& program, HWND strip, POINT* at) {
  for (int y = 2; y < kGangedFaderReach; y += kGangedFaderStepY)
    for (int x : kGangedFaderColumns)
      if (RestAndReadToolTip(program, strip, POINT{x, y}, kGangedFaderGlanceMs) == c.firstTip) {
        int right = x;
        while (right + kGangedFaderStepX < kGangedFaderListWidthPx &&
               RestAndReadToolTip(program, strip, POINT{right + kGangedFaderStepX, y}, kGangedFaderGlanceMs) == c.firstTip)
          right += kGangedFaderStepX;
        *at = POINT{right - kGangedFaderThumbInset, y};
        return true;
      }
  return false;
}

// Ctrl+Z once: every track back at its value before `what`.
void GangedFaderExpectUndone(const GangedFaderCase& c, RunningProgram& program, const std::wstring& saved,
                             const GangedFaderSeen& before, const char* what) {
  program.PressKeys({VK_CONTROL, 'Z'});
  const GangedFaderSeen undone = GangedFaderSaved(c, program, saved);
  ASSERT_EQ(undone.value.size(), size_t(kGangedFaderTrackCount));
  for (int i = 0; i < kGangedFaderTrackCount; ++i)
    EXPECT_NEAR(undone.value[i], before.value[i], c.same) << "track " << i << " after Ctrl+Z of " << what;
}

void GangedFaderRun(const GangedFaderCase& c) {
  const StoreSnapshot kept;
  for (const wchar_t* name : {kGangedFaderListWidth, kGangedFaderListMinimized, kGangedFaderStoredPlacements})
    DeleteStored(name);
  StoreNumber(kGangedFaderOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"GangedFaderJourney");
  const std::wstring made = work + L"empty.tav", project = work + L"four.tav", saved = work + L"dragged.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_NO_FATAL_FAILURE(GangedFaderMakeProject(c, made, project));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kGangedFaderTrackView);
  ASSERT_NE(strip, nullptr);
  const GangedFaderSeen before = GangedFaderSaved(c, program, saved);
  ASSERT_EQ(before.value.size(), size_t(kGangedFaderTrackCount));
  for (int i = 0; i < kGangedFaderTrackCount; ++i) {
    ASSERT_NEAR(before.value[i], c.start[i], c.same) << "track " << i;
    ASSERT_EQ(before.selected[i], i < kGangedFaderSelectedCount) << "track " << i << ": the file kept no selection";
  }

  POINT slider{};
  ASSERT_TRUE(GangedFaderFind(c, program, strip, &slider)) << "the first track's slider showed no value";
  program.Drag(strip, slider, POINT{slider.x - kGangedFaderDragLeft, slider.y});
  const GangedFaderSeen dragged = GangedFaderSaved(c, program, saved);
  ASSERT_EQ(dragged.value.size(), size_t(kGangedFaderTrackCount));
  const double change = dragged.value[0] - before.value[0];
  EXPECT_LT(change, -c.least) << "the drag did not lower the dragged track's value";
  for (int i = 1; i < kGangedFaderSelectedCount; ++i)
    EXPECT_NEAR(dragged.value[i] - before.value[i], change, c.same) << "selected track " << i;
  EXPECT_NEAR(dragged.value[kGangedFaderSelectedCount], before.value[kGangedFaderSelectedCount], c.same)
      << "the unselected track followed the gang";

  // One undo step takes the whole gang's change back.
  ASSERT_NO_FATAL_FAILURE(GangedFaderExpectUndone(c, program, saved, before, "the drag"));

  // A click left of the thumb steps the slider a page down: one change of
  // the gang, begun and ended at once.
  program.Click(strip, POINT{slider.x - kGangedFaderDragLeft, slider.y});
  const GangedFaderSeen stepped = GangedFaderSaved(c, program, saved);
  ASSERT_EQ(stepped.value.size(), size_t(kGangedFaderTrackCount));
  const double step = stepped.value[0] - before.value[0];
  EXPECT_LT(step, -c.least) << "the click left of the thumb did not step the slider down";
  for (int i = 1; i < kGangedFaderSelectedCount; ++i)
    EXPECT_NEAR(stepped.value[i] - before.value[i], step, c.same) << "selected track " << i << ", the page step";
  EXPECT_NEAR(stepped.value[kGangedFaderSelectedCount], before.value[kGangedFaderSelectedCount], c.same)
      << "the unselected track followed the page step";
  ASSERT_NO_FATAL_FAILURE(GangedFaderExpectUndone(c, program, saved, before, "the page step"));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(GangedFaderJourney, DraggingOneSelectedTracksSliderMovesEverySelectedTrackByTheSameChange) {
  for (const GangedFaderCase& c : kGangedFaderCases) {
    SCOPED_TRACE(c.name);
    GangedFaderRun(c);
  }
}

}  // namespace
}  // namespace journey
