// A video event moved within its track with a right-button drag and the
// drop menu's Move Here takes the track's own motion keyframes under it
// along while envelopes are locked to events, as a left-button drag does:
// the saved project holds the keyframe under the event moved by the event's
// move and those beside it where they were; one Ctrl+Z puts both back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace keyframemove {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kKeyframeMoveStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kKeyframeMoveSnapping[] = L"10192";    // Options > Enable Snapping
constexpr wchar_t kKeyframeMoveAutoRipple[] = L"10626";  // the Auto Ripple button
constexpr wchar_t kKeyframeMoveLockPoints[] = L"10386";  // Options > Lock Envelopes to Events
constexpr wchar_t kKeyframeMoveOpenLast[] = L"10004";
constexpr wchar_t kKeyframeMoveClip[] = L"blend_below.dv";  // a second of still DV
constexpr int kKeyframeMoveEvents = 3;                       // at 0, 1 s and 2 s
constexpr int kKeyframeMoveLastEvent = 2;  // the event area's item of the last event's FX button
constexpr int64_t kKeyframeMoveIntoTheLast = kSecond / 2;  // a keyframe's place after the last event's start
constexpr int64_t kKeyframeMoveAfter = 5 * kSecond;        // under no event
constexpr int kKeyframeMoveLeftOfTheButton = 8;
constexpr int kKeyframeMoveBelowTheButton = 4;
constexpr int kKeyframeMoveRightPixels = 48;


QZTRACK* KeyframeMoveVideoTrack(QZPROJECT* project) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type == QZTRACK_VIDEO) return track;
  }
  return nullptr;
}

// The motion services the program installs, for the time this process
// reads or writes a project's track motion.
class KeyframeMoveMotionServices {
 public:
  KeyframeMoveMotionServices() {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
  }
  ~KeyframeMoveMotionServices() {
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
  }
};

// The video track's own motion gets Position keyframes at 0 (under the
// first event), half a second into the last event and at 5 s (under none);
// `times` gets their times.
HRESULT KeyframeMoveAddMotion(const std::wstring& path, std::vector<int64_t>* times) {
  const KeyframeMoveMotionServices services;
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  QZTRACK* track = KeyframeMoveVideoTrack(project);
  hr = track && track->events && track->events->count == kKeyframeMoveEvents ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) {
    const QZEVENT* last = *QzList_Item<QZEVENT*>(track->events, kKeyframeMoveEvents - 1);
    *times = {0, last->start + kKeyframeMoveIntoTheLast, kKeyframeMoveAfter};
    auto* set = new TrackMotionData{};
    hr = TrackMotion_Init(set, track, TrackMotion_ProjectAspect(project), FALSE, TRUE);
    track->video.blocks[0].motion = set;
    tBOUNDINGEDITBOX box;
    TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
    box.size.x /= 2, box.size.y /= 2;
    for (int64_t time : *times)
      if (SUCCEEDED(hr) && TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, time, &box, FALSE) < 0) hr = E_FAIL;
  }
  // Only the event the user presses on is selected.
  for (int i = 0; SUCCEEDED(hr) && track->events && i < track->events->count; ++i)
    (*QzList_Item<QZEVENT*>(track->events, i))->flags &= ~QZEVENT_F_SELECTED;
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

// The times of the video track's Position keyframes in the saved project.
std::vector<int64_t> KeyframeMoveSavedTimes(const std::wstring& path) {
  const KeyframeMoveMotionServices services;
  std::vector<int64_t> times;
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project) {
    QZTRACK* track = KeyframeMoveVideoTrack(project);
    const auto* set = track ? static_cast<const TrackMotionData*>(track->video.blocks[0].motion) : nullptr;
    const tQZLIST* row = set ? set->rows[kTrackMotionRowPosition] : nullptr;
    for (int i = 0; row && i < row->count; ++i) times.push_back(QzList_Item<TrackMotionKeyframe>(row, i)->time);
    Project_Destroy(project, TRUE, FALSE);
  }
  return times;
}

// The saved project as the program saved it after the keys of Save (its
// track motion read with the program's motion services).
ProjectSeen KeyframeMoveSaved(RunningProgram& program, const std::wstring& saved) {
  const KeyframeMoveMotionServices services;
  return SavedWithKeys(program, saved);
}

std::vector<int64_t> KeyframeMoveStarts(const ProjectSeen& seen) {
  std::vector<int64_t> starts;
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO) starts.push_back(e.start);
  return starts;
}

TEST(KeyframeMoveJourney, MoveHereOfARightDragWithinTheTrackTakesTheTrackMotionKeyframesAlong) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kKeyframeMoveOpenLast, 0);
  StoreNumber(kKeyframeMoveSnapping, 0);
  StoreNumber(kKeyframeMoveAutoRipple, 0);
  StoreNumber(kKeyframeMoveLockPoints, 1);
  const std::wstring work = WorkFolder(L"keyframe move");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kKeyframeMoveClip).c_str(), clip.c_str(), FALSE)) << Narrow(clip);
  const std::wstring saved = work + L"moved.tav";
  {
    std::wstring line;
    for (int k = 0; k < kKeyframeMoveEvents; ++k) line += Quoted(clip) + L" ";
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(line + L"-SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  std::vector<int64_t> made;
  ASSERT_EQ(KeyframeMoveAddMotion(saved, &made), S_OK);
  ASSERT_EQ(KeyframeMoveSavedTimes(saved), made);
  std::vector<int64_t> before;
  {
    const KeyframeMoveMotionServices services;
    before = KeyframeMoveStarts(ReadProject(saved));
  }
  ASSERT_EQ(before.size(), 3u);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kKeyframeMoveStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT button{kKeyframeMoveLastEvent, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the last event shows no FX button";
  const POINT body{button.left - kKeyframeMoveLeftOfTheButton, (button.top + button.bottom) / 2 + kKeyframeMoveBelowTheButton};
  const POINT dropAt{body.x + kKeyframeMoveRightPixels, body.y};
  program.Click(strip, body);

  program.RightDrag(strip, body, dropAt);
  ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program) << "the drag's drop menu did not come";
  program.PressKeysHere({'M'});  // Move Here
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "Move Here did not close the menu";
  const ProjectSeen moved = KeyframeMoveSaved(program, saved);
  const std::vector<int64_t> starts = KeyframeMoveStarts(moved);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], before[0]);
  EXPECT_EQ(starts[1], before[1]);
  const int64_t delta = starts[2] - before[2];
  ASSERT_GT(delta, 0) << "Move Here did not move the last event";
  EXPECT_EQ(KeyframeMoveSavedTimes(saved), (std::vector<int64_t>{0, made[1] + delta, kKeyframeMoveAfter}))
      << "the keyframe under the event did not go with it by " << delta;

  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  const ProjectSeen undone = KeyframeMoveSaved(program, saved);
  EXPECT_EQ(KeyframeMoveStarts(undone), before);
  EXPECT_EQ(KeyframeMoveSavedTimes(saved), made) << "Ctrl+Z did not give the keyframe back";
  DeleteFileW(saved.c_str());
  DeleteFileW(clip.c_str());
}

}  // namespace
}  // namespace keyframemove
}  // namespace journey
