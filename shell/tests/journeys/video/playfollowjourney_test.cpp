// The Track Motion window follows the played position while the keyframe
// strips' follow setting ("keyframe sync cursor", stored as 10443) is on: a
// project of a clip's copies, Tools > Video > Track Motion on its video
// track, the timeline played and the project saved while it plays. The saved
// track motion's cursor is where the play was, between the position seen
// before the save and the one seen after it; with the setting off it stays
// where the window opened, at the start.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace playfollow {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kClip[] = L"clip.dv";
constexpr int kCopies = 10;  // a project longer than the journey plays
constexpr wchar_t kStoredFollow[] = L"10443";
constexpr wchar_t kStoredPlacements[] = L"101";
constexpr wchar_t kTimelineClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kTrackMotionClass[] = L"Tavro.Class.TrackMotion";
constexpr int kHeaderX = 40;  // on the name side of a track's header
constexpr int kScanStep = 8;
constexpr DWORD kOpenWaitMs = 3000;
constexpr int64_t kPlayedBeforeSave = 15 * kSecond / 10;


struct PlaySeen {
  bool playing = false;
  int64_t position = 0;
};

PlaySeen LookAtPlayback(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  PlaySeen seen;
  const bool ok = SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine);
  seen.playing = ok && head.playing != 0;
  seen.position = head.transportPosition;
  return seen;
}

// The Track Motion window anywhere in the program (docked or floating).
HWND FindTrackMotionWindow(const RunningProgram& program) { return FindShownProgramWindow(program, kTrackMotionClass); }

// Down the track list until a click selects the video track and Tools >
// Video > Track Motion opens the window on it.
void OpenTrackMotion(RunningProgram& program) {
  HWND timeline = program.FindChild(kTimelineClass);
  ASSERT_NE(timeline, nullptr);
  RECT list{};
  GetClientRect(timeline, &list);
  HWND window = nullptr;
  for (int y = kScanStep; !window && y < list.bottom / 2; y += kScanStep) {
    program.Click(timeline, POINT{kHeaderX, y});
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_TRACK_MOTION, 0), 0);
    program.WaitUntil([&] { return (window = FindTrackMotionWindow(program)) != nullptr; }, kOpenWaitMs);
  }
  ASSERT_NE(window, nullptr) << "Tools > Video > Track Motion opened no window";
}

// The saved track motion cursor of the project's first video track (-1 without one).
int64_t SavedMotionCursor(const std::wstring& path) {
  int64_t cursor = -1;
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project) {
    for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
      const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (track->type != QZTRACK_VIDEO) continue;
      if (const auto* set = static_cast<const TrackMotionData*>(track->video.blocks[0].motion)) cursor = set->cursor;
      break;
    }
    Project_Destroy(project, TRUE, FALSE);
  }
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
  return cursor;
}

struct FollowCase {
  const char* name;
  DWORD follow;
  bool follows;
};

class PlayFollowJourney : public ::testing::TestWithParam<FollowCase> {};

TEST_P(PlayFollowJourney, TheTrackMotionCursorSavedWhilePlayingIsThePlayedPositionWhileItFollows) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const FollowCase& c = GetParam();
  StoreSnapshot stored;
  DeleteStored(kStoredPlacements);  // the tool windows where a first run puts them
  StoreNumber(kStoredFollow, c.follow);
  const std::wstring work = WorkFolder(std::wstring(L"play follow ") + (c.follows ? L"on" : L"off"));
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kClip).c_str(), clip.c_str(), FALSE));
  {
    std::wstring line;
    for (int k = 0; k < kCopies; ++k) line += Quoted(clip) + L" ";
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(line + L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program));

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  PlaySeen before;
  ASSERT_STEP(program.WaitUntil([&] {
    before = LookAtPlayback(program);
    return before.playing && before.position >= kPlayedBeforeSave;
  }), program) << "the project does not play: at " << before.position;
  const ULONGLONG written = WriteTime(made);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return WriteTime(made) != written && Readable(made); }), program);
  const PlaySeen after = LookAtPlayback(program);
  EXPECT_TRUE(after.playing) << "the save stopped the play";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_STOP, 0), 0);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const int64_t cursor = SavedMotionCursor(made);
  if (c.follows) {
    // It moved on with the play: at most one automation display turn behind
    // the position seen before the save, and not past the one seen after it.
    EXPECT_GE(cursor, before.position - kSecond / 2) << "seen at " << before.position;
    EXPECT_LE(cursor, after.position) << "seen after the save at " << after.position;
  } else {
    EXPECT_EQ(cursor, 0) << "the window left its cursor where it opened";
  }
}

INSTANTIATE_TEST_SUITE_P(Follow, PlayFollowJourney,
                         ::testing::Values(FollowCase{"FollowSettingOn", 1, true},
                                           FollowCase{"FollowSettingOff", 0, false}),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

}  // namespace playfollow
}  // namespace journey
