// A script shapes a clip's fade-in through its transition's progress
// envelope, run from the command line on the project tavro.exe made of a DV
// clip: it gives the clip a half-second fade-in with the test plug-ins' wipe,
// adds the transition's progress envelope, holds its first point at a
// quarter and moves its last point (the full progress) from the end of the
// fade to its middle. The saved project holds the two points where the
// script put them; tavro.exe renders it, and the first half of the fade
// shows the clip left of a quarter of the width and black right of it (as
// ffmpeg's crop of the clip padded with black) while the second half shows
// the whole clip (PSNR).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/videoeffects.h"
#include "persistence/projectsave.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int32_t kProgressKey = 200;        // the envelope key of a transition's progress
constexpr int64_t kFullSpan = 1000000;       // the progress envelope's own length
constexpr float kHeldProgress = 0.25f;
constexpr int kHeldEdge = 180;               // a quarter of 720 columns
// Frames of the half-second fade (15 at 29.97): before its middle and after.
const std::vector<int> kHeldFrames = {2, 5};
const std::vector<int> kFullFrames = {10, 13};
// Measured 49 dB held and 43.5 dB whole; without the move the second half measures 9 dB.
constexpr double kTransitionEnvelopeMinPsnr = 35.0;

constexpr const char* kShapeScript =
    "var S = 10000000, P = Tavro.Project, T = Tavro.Track, E = Tavro.Event;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var v = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) { var t = P.TrackId(i); if (T.Type(t) == 3) v = t; }\r\n"
    "var e = T.EventId(v, 0);\r\n"
    "E.FadeLength(v, e, 7) = S / 2;\r\n"
    "E.TransitionEffects(v, e, 7).Add('{Plume:net.tavro.test.wipe}');\r\n"
    "var X = E.TransitionEnvelopes(v, e, 7);\r\n"
    "check(X.OwnerText.split(':')[0] == 'Tx' && X.Count == 0, 'an empty fade-in');\r\n"
    "X.Add(200);\r\n"
    "check(X.PointCount(200) == 2 && X.PointValue(200, 1) == 1, 'the plain progress');\r\n"
    "X.PointValue(200, 0) = 0.25;\r\n"
    "X.PointCurve(200, 0) = 0;\r\n"
    "var end = X.PointTime(200, 1);\r\n"
    "check(X.MovePoint(200, 1, 0) == -1 && X.PointTime(200, 1) == end, 'not onto the first point');\r\n"
    "check(X.MovePoint(200, 1, end / 2) == 1, 'moved to the middle');\r\n"
    "check(X.ValueAt(200, end / 4) == 0.25 && X.ValueAt(200, end * 3 / 4) == 1, 'held, then full');\r\n"
    "check(Tavro.SaveProjectAs(Tavro.Arguments), 'saved');\r\n";

// The test plug-ins beside the program, where it looks for OpenFX plug-ins
// while the journey runs.
struct WipePlugInPath {
  WipePlugInPath() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~WipePlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  std::wstring folder;
};

// The saved fade-in progress envelope's points (none when the project did not open).
std::vector<PointSeen> ReadFadeInProgress(const std::wstring& path) {
  std::vector<PointSeen> seen;
  QZPROJECT* project = nullptr;
  // The fade-in's wipe is read through the program's plug-in list, as the program reads it.
  HRESULT hr = E_FAIL;
  auto manager = std::make_unique<CPlumePlugInManager>(&hr);
  if (FAILED(hr) || FAILED(manager->ScanAll(ProgramPath().c_str())) || FAILED(VideoPlugInList_Startup(nullptr, manager.get())))
    return seen;
  IModelVideoEffects* previous = ModelServices_SetVideoEffects(VideoEffects_ModelService());
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) project = nullptr;
  for (int t = 0; project && project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type != QZTRACK_VIDEO || !track->events || track->events->count != 1) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    if (const Envelope* progress = EnvelopeList_Find(&event->video.transitionEnvelopes[0], kProgressKey)) {
      const tQZENVELOPE_PT* points = Envelope_Points(progress);
      for (int32_t i = 0; points && i < Envelope_PointCount(progress); ++i)
        seen.push_back({points[i].time, points[i].value, points[i].curve});
    }
  }
  if (project) Project_Destroy(project, TRUE, FALSE);
  ModelServices_SetVideoEffects(previous);
  VideoPlugInList_Shutdown();
  return seen;
}

TEST(ScriptTransitionEnvelopeJourney, AScriptHoldsAWipedFadeInAtAQuarterThenMovesItsFullProgressToTheMiddle) {
  const std::wstring work = WorkFolder(L"script transition envelope");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const WipePlugInPath plugIns;
  ASSERT_TRUE(FileExists(plugIns.folder + L"\\wipe.ofx")) << Narrow(plugIns.folder);
  const std::wstring made = work + L"clip.tav", saved = work + L"shaped.tav", script = work + L"shape fade.js";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kShapeScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, saved, saved));

  const std::vector<PointSeen> progress = ReadFadeInProgress(saved);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].time, 0);
  EXPECT_EQ(progress[0].value, kHeldProgress);
  EXPECT_EQ(progress[0].curve, 0);
  EXPECT_EQ(progress[1].time, kFullSpan / 2);
  EXPECT_EQ(progress[1].value, 1.0f);

  const std::wstring rendered = work + L"shaped.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(saved, rendered));
  const std::string edge = std::to_string(kHeldEdge);
  const std::string held = std::string(kDvFieldChain) + ",crop=" + edge + ":480:0:0,pad=720:480:0:0:black";
  ASSERT_NO_FATAL_FAILURE(ExpectFramesMatch(
      rendered, clip, {{kHeldFrames, held, "the wipe held at a quarter"}, {kFullFrames, kDvFieldChain, "the whole clip"}},
      kTransitionEnvelopeMinPsnr, work));
}

}  // namespace
}  // namespace journey
