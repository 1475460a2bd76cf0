// The video bus's envelopes as a script draws them through the bus object,
// run from the command line on a DV clip's project: the output's fade to
// colour (bus -2) holds at
// nothing, then at the half second fades all the way to the bus's colour.
// The saved project holds the envelope; tavro.exe renders it, and the frames
// before the half second match ffmpeg's decode of the clip while those after
// it match ffmpeg's decode painted over in the saved bus colour (PSNR).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int32_t kFadeToColour = 30;    // the envelope key of a fade to colour
constexpr int kBusColourSlot = 1;        // the colour a positive fade goes to
constexpr double kScriptBusJourneyMinPsnr = 38.0;        // the plain render of the clip (renderjourneys)
const std::vector<int> kClearFrames = {3, 11};  // before the half second
const std::vector<int> kFadedFrames = {18, 25};

constexpr const char* kFadeScript =
    "var S = 10000000, B = Tavro.Bus.Envelopes(-2);\r\n"
    "if (Tavro.Bus.Name(-2) != 'Video' || B.OwnerText != 'BusTrack:-2') throw new Error('not the video bus');\r\n"
    "B.Add(30);\r\n"
    "B.PointValue(30, 0) = 0;\r\n"
    "B.PointCurve(30, 0) = 0;\r\n"
    "B.AddPoint(30, S / 2, 1, 0);\r\n"
    "if (B.ValueAt(30, S / 4) != 0 || B.ValueAt(30, S * 3 / 4) != 1) throw new Error('the fade');\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

// What the saved project holds of the video bus: its fade's points and colour.
struct BusSeen {
  HRESULT opened = E_FAIL;
  std::vector<PointSeen> fade;
  float colour[4] = {};  // B, G, R, A
};

BusSeen ReadBus(const std::wstring& path) {
  BusSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  if (const Envelope* fade = EnvelopeList_Find(Project_GetEnvelopeList(project), kFadeToColour)) {
    const tQZENVELOPE_PT* points = Envelope_Points(fade);
    for (int32_t i = 0; points && i < Envelope_PointCount(fade); ++i)
      seen.fade.push_back({points[i].time, points[i].value, points[i].curve});
  }
  if (project->videoBusTrack)
    for (int i = 0; i < 4; ++i) seen.colour[i] = project->videoBusTrack->video.colors[kBusColourSlot].c[i];
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

std::string Channel(float value) { return std::to_string(static_cast<int>(std::lround(value * 255.0f))); }

TEST(ScriptBusJourney, AScriptFadesTheVideoBusToItsColourAndTheRenderIsTheClipThenTheColour) {
  const std::wstring work = WorkFolder(L"script video bus");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring made = work + L"clip.tav", saved = work + L"faded.tav", script = work + L"fade bus.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kFadeScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, saved, saved));

  const BusSeen bus = ReadBus(saved);
  ASSERT_TRUE(SUCCEEDED(bus.opened));
  ASSERT_EQ(bus.fade.size(), 2u);
  EXPECT_EQ(bus.fade[0].time, 0);
  EXPECT_EQ(bus.fade[0].value, 0.0f);
  EXPECT_EQ(bus.fade[1].time, kSecond / 2);
  EXPECT_EQ(bus.fade[1].value, 1.0f);

  const std::wstring rendered = work + L"faded.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(saved, rendered));
  // Faded all the way: every pixel the bus colour, in computer RGB.
  const std::string painted = "format=rgb24,lutrgb=r=" + Channel(bus.colour[2]) + ":g=" + Channel(bus.colour[1]) +
                              ":b=" + Channel(bus.colour[0]);
  ASSERT_NO_FATAL_FAILURE(ExpectFramesMatch(
      rendered, clip, {{kClearFrames, "", "the clip"}, {kFadedFrames, painted, "the bus colour"}}, kScriptBusJourneyMinPsnr, work));
}

}  // namespace
}  // namespace journey
