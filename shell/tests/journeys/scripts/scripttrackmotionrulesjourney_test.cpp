// The rules a script meets on a video track's motion in tavro.exe: two
// keyframes added at one time get ids of their own and lie one tick apart,
// the last keyframe of a row is not deleted, the parent set of a track that
// is no compositing parent is not written (nor made), and the glow is not
// switched on once the track composites in 3-D. The script's findings stop
// it with an error box; the saved project holds the two keyframes a tick
// apart and no parent motion.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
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
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr int64_t kMotionRulesAt = 10000000;  // where the script adds its two keyframes


// Each finding pushed on `seen`; the project saved before the 3-D switch
// (which remakes the rows), the findings thrown at the end.
constexpr char kMotionRulesScript[] =
    "var P = Tavro.Project, T = Tavro.Track, S = 10000000, video = -1, seen = [];\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
    "var m = T.Motion(video);\r\n"
    "var a = m.AddKeyframe(0, S), b = m.AddKeyframe(0, S);\r\n"
    "if (a == b) seen.push('one id for two keyframes');\r\n"
    "if (m.KeyframeTime(0, b) - m.KeyframeTime(0, a) != 1) seen.push('not a tick apart');\r\n"
    "if (m.KeyframeCount(1) != 1) seen.push('shadow keyframes: ' + m.KeyframeCount(1));\r\n"
    "if (m.DeleteKeyframe(1, m.KeyframeId(1, 0))) seen.push('the last shadow keyframe deleted');\r\n"
    "if (m.KeyframeCount(1) != 1) seen.push('the shadow row left empty');\r\n"
    "try { m.AddKeyframe(3, S); seen.push('a parent keyframe added'); } catch (e) {}\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) seen.push('not saved');\r\n"
    "T.SetCompositingMode(video, 3, false, false);\r\n"
    "try { m.RowOn(2) = true; seen.push('the glow switched on in 3-D'); } catch (e) {}\r\n"
    "if (m.RowOn(2)) seen.push('the glow on in 3-D');\r\n"
    "if (seen.length) throw new Error('findings: ' + seen.join('; '));\r\n";

// The motion services the program installs, for the time this process
// reads a project's track motion.
class MotionRulesServices {
 public:
  MotionRulesServices() {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
  }
  ~MotionRulesServices() {
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
  }
};

TEST(ScriptTrackMotionRulesJourney, AScriptMeetsTheMotionRulesAndTheSavedProjectHoldsWhatItMade) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"ScriptTrackMotionRulesJourney");
  const std::wstring clip = work + L"clip.dv", project = work + L"clip.tav", saved = work + L"scripted.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), project));
  const std::wstring script = work + L"motion rules.js";
  {
    std::ofstream out(script.c_str(), std::ios::binary);
    out << kMotionRulesScript;
  }
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(saved) +
                              L" -SCRIPT:" + Quoted(script)))
        << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE))
        << program.Failure() << " box: " << Narrow(program.BoxText(program.OpenBox()));
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const MotionRulesServices services;
  QZPROJECT* read = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &read, FALSE)) && read);
  const QZTRACK* video = nullptr;
  for (int i = 0; read->tracks && i < read->tracks->count && !video; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(read->tracks, i);
    if (track->type == QZTRACK_VIDEO) video = track;
  }
  ASSERT_NE(video, nullptr);
  const auto* own = static_cast<const TrackMotionData*>(video->video.blocks[0].motion);
  ASSERT_NE(own, nullptr) << "the script's keyframes were not saved";
  std::vector<int64_t> times;
  const tQZLIST* row = own->rows[kTrackMotionRowPosition];
  for (int i = 0; row && i < row->count; ++i) times.push_back(QzList_Item<TrackMotionKeyframe>(row, i)->time);
  const std::vector<int64_t> expected = {0, kMotionRulesAt, kMotionRulesAt + 1};  // the set's first keyframe at 0
  EXPECT_EQ(times, expected);
  EXPECT_EQ(video->video.blocks[1].motion, nullptr) << "a parent set was made for a track that is no parent";
  Project_Destroy(read, TRUE, FALSE);
}

}  // namespace
}  // namespace journey
