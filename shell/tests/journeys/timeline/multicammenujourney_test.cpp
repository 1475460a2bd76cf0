// Tools > Multicamera from the keyboard, as a user meets it: two selected
// audio tracks of one recording, the second starting a second later, become
// one multicamera track by Create Multicamera Track (one event per stretch
// between their edges, a take for each camera, the "no camera" take where a
// track has nothing); that track selected, Expand to Multiple Tracks asks
// whether to keep the unused takes and, answered No, spreads the active
// cameras over tracks of their own. What each step made is in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventplacement.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/commands/multicam.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define MULTICAM_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kMulticamToneSeconds = 3;
constexpr int64_t kSecondCameraStart = kSecond;  // the second track's event starts a second in

// An event of the saved project: where it lies, its takes, its active take.
struct MulticamPiece {
  int track;
  int64_t start, length;
  int takes, active;
  bool made;  // carries the flag of the events the multicamera commands make
  bool operator==(const MulticamPiece&) const = default;
};

std::string Describe(const std::vector<MulticamPiece>& pieces) {
  std::string text;
  for (const MulticamPiece& p : pieces)
    text += "[track " + std::to_string(p.track) + " " + std::to_string(p.start) + "+" + std::to_string(p.length) +
            " takes " + std::to_string(p.takes) + " active " + std::to_string(p.active) + (p.made ? " made" : "") + "] ";
  return text.empty() ? "nothing" : text;
}

std::vector<MulticamPiece> SavedPieces(const std::wstring& path, int* tracks) {
  std::vector<MulticamPiece> pieces;
  *tracks = -1;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return pieces;
  *tracks = Project_GetTrackCount(project);
  for (int t = 0; t < *tracks; ++t) {
    const QZTRACK* track = Project_GetTrackAt(project, t);
    for (int i = 0; track->events && i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      pieces.push_back({t, e->start, e->length, Event_GetTakeCount(e), Event_GetActiveTakeIndex(e),
                        (e->flags & kMulticamEventFlag) != 0});
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return pieces;
}

// The project tavro.exe made of the recording, given a second track with the
// same recording a second later; both tracks selected.
void AddTheSecondCamera(const std::wstring& made, const std::wstring& saved) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* first = Project_GetTrackAt(project, 0);
  ASSERT_TRUE(first && first->type == QZTRACK_AUDIO && first->events && first->events->count == 1);
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, 1, nullptr, FALSE)) && second);
  QZEVENT* copy = nullptr;
  ASSERT_EQ(Event_Duplicate(*QzList_Item<QZEVENT*>(first->events, 0), &copy, second, kSecondCameraStart), S_OK);
  for (int t = 0; t < Project_GetTrackCount(project); ++t) Project_GetTrackAt(project, t)->flags |= QZTRACK_F_SELECTED;
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The saved project with its first track alone selected.
void SelectOnlyTheFirstTrack(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project);
  for (int t = 0; t < Project_GetTrackCount(project); ++t) {
    QZTRACK* track = Project_GetTrackAt(project, t);
    if (t == 0) track->flags |= QZTRACK_F_SELECTED;
    else track->flags &= ~QZTRACK_F_SELECTED;
  }
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// Alt+T (again when the first was lost), M (Multicamera), then the item's letter.
void ChooseMulticamItem(RunningProgram& program, WORD item) {
  MULTICAM_STEP(program.WaitUntil([&] {
    program.PressKeys({VK_MENU, 'T'});
    return program.WaitUntil([] { return PopupMenuUp(); }, 2000);
  }), program) << "Alt+T opened no Tools menu";
  program.PressKeysHere({'M'});
  program.PressKeysHere({item});
}

// The project opened in tavro.exe, the item chosen, saved until it holds `tracks` tracks.
std::vector<MulticamPiece> RunItemUntil(const std::wstring& project, WORD item, int tracks, bool keepUnused) {
  std::vector<MulticamPiece> pieces;
  RunningProgram program;
  EXPECT_TRUE(program.Start(Quoted(project)) && program.WaitForStatus(L"Idle")) << program.Failure();
  if (::testing::Test::HasFailure()) return pieces;
  bool asked = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"Keep unused takes") == std::wstring::npos) return 0;
    asked = true;
    return keepUnused ? IDYES : IDNO;
  });
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).find(L".tav") != std::wstring::npos; }))
      << "the project did not open: " << program.Failure();
  ChooseMulticamItem(program, item);
  int saved = -1;
  std::wstring box;
  const bool held = SaveUntilHolds(program, project, false, [&] {
    pieces = SavedPieces(project, &saved);
    return saved == tracks;
  }, &box);
  EXPECT_TRUE(held) << "tracks " << saved << " " << Describe(pieces) << "; box: " << Narrow(box) << "; "
                    << program.Failure();
  EXPECT_EQ(item == 'X', asked) << "the question of the unused takes";
  program.AnswerBoxes([](const std::wstring&) { return IDNO; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return pieces;
}

TEST(MulticamMenuJourney, CreateMergesTheSelectedTracksIntoCamerasAndExpandSpreadsTheActiveOnesAgain) {
  const std::wstring work = WorkFolder(L"multicam menu");
  const std::wstring tone = work + L"camera.wav", made = work + L"made.tav", project = work + L"cameras.tav";
  WriteToneWav(tone, 48000, kMulticamToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddTheSecondCamera(made, project));

  // Create: the stretches [0, 1 s), [1 s, 3 s) and [3 s, 4 s), each with both
  // cameras' takes (a "no camera" take where one has nothing); the sources go.
  const int64_t end = kMulticamToneSeconds * kSecond;
  const std::vector<MulticamPiece> merged = RunItemUntil(project, 'C', 1, false);
  const std::vector<MulticamPiece> wantMerged = {{0, 0, kSecondCameraStart, 2, 0, true},
                                                 {0, kSecondCameraStart, end - kSecondCameraStart, 2, 0, true},
                                                 {0, end, kSecondCameraStart, 2, 1, true}};
  ASSERT_EQ(merged, wantMerged) << Describe(merged);

  // Expand, answered No: only the active camera of each stretch is kept, on
  // the first camera's track or the second's; the multicamera track goes.
  ASSERT_NO_FATAL_FAILURE(SelectOnlyTheFirstTrack(project));
  const std::vector<MulticamPiece> spread = RunItemUntil(project, 'X', 2, false);
  const std::vector<MulticamPiece> wantSpread = {{0, 0, kSecondCameraStart, 1, 0, true},
                                                 {0, kSecondCameraStart, end - kSecondCameraStart, 1, 0, true},
                                                 {1, end, kSecondCameraStart, 1, 0, true}};
  EXPECT_EQ(spread, wantSpread) << Describe(spread);
}

}  // namespace
}  // namespace journey
