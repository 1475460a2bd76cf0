// An OpenFX parameter animated between its keyframes, as a user sets it up
// by a script from the command line: a project holds a generated medium (the
// tests' colour generator) on a video track; the script saves it as it is,
// then puts the test plug-ins' invert filter on the event and keys its mix at
// four frames: the first stretch Linear, the second Smooth, the third Manual
// with its outgoing handle set by the script (the incoming one mirrors it),
// the last keyframe held to the end. The project is saved and both saves are
// rendered by tavro.exe from the command line (the render reads the keys and
// their interpolations back from the file) to uncompressed AVIs. Between the
// keyframes, at every frame checked, ffmpeg's decode of the filtered render
// is the invert filter at the mix the interpolation gives there (computed
// here from the curve's formulas) over the decode of the plain one.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/invertframes.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int64_t kKeyInterpSecond = 10000000;

// The curve's interpolation codes the script sets.
constexpr int kKeyInterpLinear = 1, kKeyInterpSmooth = 4, kKeyInterpManual = 7;
constexpr int kKeyInterpOutHandle = 2;

// The keyframes: a frame of the 29.97 fps render, the mix there and how the
// stretch after it goes to the next keyframe.
struct KeyInterpKey {
  int frame;
  double mix;
  int interpolation;
};
constexpr KeyInterpKey kKeyInterpKeys[] = {
    {0, 0.1, kKeyInterpLinear}, {20, 0.9, kKeyInterpSmooth}, {40, 0.2, kKeyInterpManual}, {56, 0.8, kKeyInterpLinear}};
constexpr int kKeyInterpKeyCount = sizeof(kKeyInterpKeys) / sizeof(kKeyInterpKeys[0]);
// The Manual keyframe's outgoing handle: a frame on, steeply up (a slope of
// 0.7 a frame, which the curve takes as it is).
constexpr int kKeyInterpHandleFrame = 41;
constexpr double kKeyInterpHandleMix = 0.9;
// Frames between (and after) the keyframes whose mix the journey checks.
constexpr int kKeyInterpCheckedFrames[] = {10, 25, 35, 46, 52, 58};

// The upper field's time in the frame, in frames.
constexpr double kKeyInterpSecondField = 0.5;

int64_t KeyInterpFrameTime(int frame) { return static_cast<int64_t>(frame) * 1001 * kKeyInterpSecond / 30000; }

// The cubic Hermite curve from 0 to 1 with end slopes m0 and m1.
double KeyInterpHermite(double u, double m0, double m1) {
  return (m0 + m1 - 2) * u * u * u + (3 - 2 * m0 - m1) * u * u + m0 * u;
}

// The mix the keys give at a frame, by the left keyframe's interpolation.
double KeyInterpMixAt(double frame) {
  if (frame >= kKeyInterpKeys[kKeyInterpKeyCount - 1].frame) return kKeyInterpKeys[kKeyInterpKeyCount - 1].mix;
  int k = 0;
  while (kKeyInterpKeys[k + 1].frame <= frame) ++k;
  const KeyInterpKey& a = kKeyInterpKeys[k];
  const KeyInterpKey& b = kKeyInterpKeys[k + 1];
  const double u = (frame - a.frame) / (b.frame - a.frame);
  switch (a.interpolation) {
    case kKeyInterpSmooth:
      return a.mix + (b.mix - a.mix) * KeyInterpHermite(u, 0.25, 0.25);
    case kKeyInterpManual: {
      // Slopes per frame from the handles: the outgoing one the script set,
      // the next keyframe's incoming one flat at its value (a new key's).
      const double m0 = (kKeyInterpHandleMix - a.mix) / (kKeyInterpHandleFrame - a.frame);
      const double m1 = 0.0;
      return a.mix + m0 * u + (3 * (b.mix - a.mix) - 2 * m0 - m1) * u * u + (2 * (a.mix - b.mix) + m0 + m1) * u * u * u;
    }
    default:
      return a.mix + (b.mix - a.mix) * u;
  }
}

// The test plug-ins beside the program (the generators in a folder of their
// own), where it looks for OpenFX plug-ins while this lives.
std::wstring KeyInterpPlugInsFolder() {
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  return programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
}
struct KeyInterpPlugInPath {
  explicit KeyInterpPlugInPath(const std::wstring& plugIns) {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", (plugIns + L";" + plugIns + L"\\Generators").c_str());
  }
  ~KeyInterpPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
};

// The generator's colour, the plain project saved; then the invert filter
// with its keyframes, their interpolations and the Manual one's handle, and
// the project saved again.
std::string KeyInterpScript() {
  std::string keys;
  for (int k = 0; k < kKeyInterpKeyCount; ++k) {
    const KeyInterpKey& key = kKeyInterpKeys[k];
    keys += "p.SetValueAt(mix, " + std::to_string(KeyInterpFrameTime(key.frame)) + ", " + std::to_string(key.mix) +
            ");\r\n";
  }
  for (int k = 0; k < kKeyInterpKeyCount; ++k)
    keys += "p.Interpolation(mix, p.KeyframeId(mix, " + std::to_string(k) +
            ")) = " + std::to_string(kKeyInterpKeys[k].interpolation) + ";\r\n";
  return "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media;\r\n"
         "var args = Tavro.Arguments.split('|');\r\n"
         "function check(c, what) { if (!c) throw new Error(what); }\r\n"
         "var video = -1;\r\n"
         "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
         "check(video != -1 && T.EventCount(video) == 1, 'the video event');\r\n"
         "var event = T.EventId(video, 0);\r\n"
         "var g = M.GeneratorEffects(M.IdAt(0)), gp = g.Parameters(g.EffectId(0));\r\n"
         "gp.SetValue(gp.FindParameter('colour'), 0.2, 0.4, 0.6, 1.0);\r\n"
         "check(Tavro.SaveProjectAs(args[0]), 'the plain project');\r\n"
         "var invert = Tavro.PlugIns(9).FindByIdString('" + std::string(kInvertFramesInvertId) + "');\r\n"
         "check(invert != null, 'the invert filter in the plug-in tree');\r\n"
         "var fx = E.Effects(video, event), a = fx.Add(invert);\r\n"
         "var p = fx.Parameters(a), mix = p.FindParameter('mix');\r\n" +
         keys + "check(p.KeyframeCount(mix) == " + std::to_string(kKeyInterpKeyCount) +
         ", 'the keyframes');\r\n"
         "p.SetHandle(mix, p.KeyframeId(mix, 2), " +
         std::to_string(kKeyInterpOutHandle) + ", 0, " + std::to_string(KeyInterpFrameTime(kKeyInterpHandleFrame)) +
         ", " + std::to_string(kKeyInterpHandleMix) +
         ");\r\n"
         "check(Tavro.SaveProjectAs(args[1]), 'the project with the filter');\r\n";
}

TEST(ScriptKeyInterpolationJourney, AnOpenFxMixKeyedLinearSmoothAndManualRendersTheCurvesValueBetweenKeyframes) {
  const std::wstring work = WorkFolder(L"script key interpolation");
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedColourProject(work, project));
  const std::wstring plugIns = KeyInterpPlugInsFolder();
  ASSERT_TRUE(FileExists(plugIns + L"\\invert.ofx") && FileExists(plugIns + L"\\Generators\\colour.ofx"));
  const KeyInterpPlugInPath plugInPath(plugIns);

  const std::wstring script = work + L"invert curve.js";
  const std::wstring plain = work + L"plain.tav", filtered = work + L"filtered.tav";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, KeyInterpScript()));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(project, script, plain + L"|" + filtered, filtered));
  ASSERT_TRUE(FileExists(plain));

  const std::wstring plainOut = work + L"plain.avi", filteredOut = work + L"filtered.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut));
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, filteredOut));
  const ProbedVideo probed = ProbeVideo(filteredOut, work);
  ASSERT_EQ(probed.codec, "rawvideo") << probed.Describe();
  ASSERT_GT(probed.frames, kKeyInterpCheckedFrames[std::size(kKeyInterpCheckedFrames) - 1]) << probed.Describe();

  for (const int frame : kKeyInterpCheckedFrames)
    // The lower field first, at the frame's time; the upper half a frame later.
    ExpectInvertedFrame(plainOut, filteredOut, frame, KeyInterpMixAt(frame + kKeyInterpSecondField),
                        KeyInterpMixAt(frame), work);
}

}  // namespace
}  // namespace journey
