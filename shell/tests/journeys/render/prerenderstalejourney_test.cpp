// A prerendered segment as a user changes what it shows: Shift+M prerenders
// the project and Ctrl+S saves it with its segment. A script run from the
// command line then saves the project as loaded (the segment still listed),
// moves the track's motion box, ends the run's undo step and saves again, and
// in a second run moves the event's pan/crop frame, ends the step and saves, and
// in a third makes that move after the step ended, outside undo: each save after a change of the picture
// lists no segment, so the range is rendered again instead of served from a
// file that no longer shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotionmodelservice.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/prerenderkeys.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()



void StaleJourneyWrite(const std::wstring& path, const std::string& text) {
  std::ofstream out(Narrow(path), std::ios::binary);
  out << text;
}

// The script's first lines: the project's video track and its event.
constexpr char kFindVideo[] =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000, video = -1;\r\n"
    "var saves = Tavro.Arguments.split('|');\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
    "if (video == -1) throw new Error('no video track');\r\n";

// Runs the script on the project; its saves are named by the arguments.
void RunStaleJourneyScript(const std::wstring& project, const std::wstring& script, const std::wstring& arguments,
                           const std::wstring& lastSave) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(arguments) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_TRUE(FileExists(lastSave)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The saved project as read here, with the motion records the program
// writes understood (the services are this process's, put back after).
size_t SegmentsListed(const std::wstring& path) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  const ProjectSeen seen = ReadProject(path);
  ModelServices_SetMotionData(nullptr);
  ModelServices_SetTrackMotion(nullptr);
  EXPECT_TRUE(SUCCEEDED(seen.opened)) << Narrow(path) << ": 0x" << std::hex << seen.opened;
  return seen.prerenderedFiles.size();
}

TEST(PrerenderStaleJourney, MovingTheTrackMotionOrThePanCropFrameDropsTheSegmentAndSavingAsLoadedKeepsIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PrerenderStale");
  const std::wstring camera = work + L"camera.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), camera.c_str(), FALSE));
  const std::wstring saved = work + L"prerendered.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(camera), saved));
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    ASSERT_NO_FATAL_FAILURE(PrerenderWholeProjectByKey(program));
    ASSERT_TRUE(program.WaitUntil([&] {
      EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
      const ProjectSeen seen = ReadProject(saved);
      return SUCCEEDED(seen.opened) && seen.prerenderedFiles.size() == 1;
    })) << "the saved project lists no prerendered segment";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  // The track's motion box moved.
  const std::wstring asLoaded = work + L"as loaded.tav", moved = work + L"track moved.tav";
  const std::wstring motionScript = work + L"track motion.js";
  StaleJourneyWrite(motionScript, std::string(kFindVideo) +
                                      "if (!Tavro.SaveProjectAs(saves[0])) throw new Error('not saved');\r\n"
                                      "var m = T.Motion(video), id = m.AddKeyframe(0, 0);\r\n"
                                      "m.Box(0, id, 0) = -40; m.Box(0, id, 1) = 24;\r\n"
                                      "Tavro.EndUndo();\r\n"
                                      "if (!Tavro.SaveProjectAs(saves[1])) throw new Error('not saved');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunStaleJourneyScript(saved, motionScript, asLoaded + L"|" + moved, moved));
  EXPECT_EQ(SegmentsListed(asLoaded), 1u) << "a save of the project as loaded drops its segment";
  EXPECT_EQ(SegmentsListed(moved), 0u) << "the segment outlived a change of the track's motion";

  // The event's pan/crop frame moved.
  const std::wstring panned = work + L"panned.tav", panScript = work + L"pan crop.js";
  StaleJourneyWrite(panScript, std::string(kFindVideo) +
                                   "var pc = E.PanCrop(video, T.EventId(video, 0)), k = pc.AddKeyframe(0);\r\n"
                                   "pc.Move(k, 36, -20);\r\n"
                                   "Tavro.EndUndo();\r\n"
                                   "if (!Tavro.SaveProjectAs(saves[0])) throw new Error('not saved');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunStaleJourneyScript(saved, panScript, panned, panned));
  EXPECT_EQ(SegmentsListed(panned), 0u) << "the segment outlived a move of the pan/crop frame";

  // The same move made after the run's undo step ended, with edits outside
  // undo allowed: no step end checks it, the edit itself must.
  const std::wstring outside = work + L"panned outside undo.tav", outsideScript = work + L"outside undo.js";
  StaleJourneyWrite(outsideScript, std::string(kFindVideo) +
                                       "Tavro.EndUndo();\r\n"
                                       "Tavro.AllowEditsOutsideUndo = true;\r\n"
                                       "var pc = E.PanCrop(video, T.EventId(video, 0)), k = pc.AddKeyframe(0);\r\n"
                                       "pc.Move(k, -30, 16);\r\n"
                                       "Tavro.AllowEditsOutsideUndo = false;\r\n"
                                       "if (!Tavro.SaveProjectAs(saves[0])) throw new Error('not saved');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunStaleJourneyScript(saved, outsideScript, outside, outside));
  EXPECT_EQ(SegmentsListed(outside), 0u) << "the segment outlived a pan/crop move made outside an undo step";
}

}  // namespace
}  // namespace journey
