// A track volume envelope's curve shapes, as a saved project holds them and
// the program renders them from its command line: sox's constant signal (a
// half-scale DC on both channels) on an audio track whose volume envelope
// rises from 0 at the start to unity at 1 s, its first point given each of
// the curve types (hold, linear, fast, slow, smooth, sharp). Frame by frame
// the render is the signal times the curve's value at that frame's place in
// the segment (hold: silence until the second point, then the signal),
// within three 16-bit steps; after the second point every shape holds the
// signal at unity.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kCurveRate = 44100;  // the signal's and the render template's
constexpr int kCurveSeconds = 2;
constexpr wchar_t kCurveTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";
constexpr double kCurveSignal = 0.5;           // sox's DC level
constexpr int64_t kCurveUnitsPerSecond = 10000000;
constexpr int64_t kCurveSegmentFrames = kCurveRate;  // the rise: 0 to 1 s
// The event's quick fade in lies in the first tenth of a second.
constexpr int64_t kCurveEdgeFrames = kCurveRate / 10;
// The render's rounding to 16 bits and the curve's stepping in floats.
constexpr double kCurveSlack = 3.001 / 32768.0;

struct CurveCase {
  const char* name;
  int32_t curve;
  double (*shape)(double t);  // the envelope from 0 to 1 at t in [0, 1)
};

const CurveCase kCurveCases[] = {
    {"hold", kCurveHold, [](double) { return 0.0; }},
    {"linear", kCurveLinear, [](double t) { return t; }},
    {"fast", kCurveFast, [](double t) { return 1.0 - (1.0 - t) * (1.0 - t); }},
    {"slow", kCurveSlow, [](double t) { return t * t; }},
    {"smooth", kCurveSmooth, [](double t) { return 3 * t * t - 2 * t * t * t; }},
    {"sharp", kCurveSharp, [](double t) { return 4 * t * t * t - 6 * t * t + 3 * t; }},
};

// The signal's project `made` with its audio track given the rising volume
// envelope whose first point has `curve`, saved as `edited`.
void CurveEnvelopeProject(const std::wstring& made, const std::wstring& edited, int32_t curve) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZTRACK* audio = nullptr;
  for (int t = 0; project->tracks && t < project->tracks->count && !audio; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_AUDIO) audio = track;
  }
  ASSERT_NE(audio, nullptr);
  tQZENVELOPE_PT points[2] = {};
  points[0].time = 0;
  points[0].value = 0.0f;
  points[0].curve = curve;
  points[1].time = kCurveUnitsPerSecond;
  points[1].value = 1.0f;
  points[1].curve = kCurveLinear;
  EnvelopeList_Remove(&audio->envelopes, nullptr, kEnvVolume);
  ASSERT_EQ(EnvelopeList_Add(&audio->envelopes, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume, 2, points), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, edited.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(EnvelopeCurveJourney, EachCurveTypeOfAVolumeEnvelopeShapesTheRenderedSignal) {
  const std::wstring work = WorkFolder(L"EnvelopeCurve");
  const std::wstring signal = work + L"dc.wav", made = work + L"dc.tav";
  ASSERT_EQ(RunHostProgram("sox",
                           {"-n", "-r", std::to_string(kCurveRate), "-b", "16", "-c", "2", UnixPath(signal), "synth",
                            std::to_string(kCurveSeconds), "sine", "0", "dcshift", std::to_string(kCurveSignal)},
                           work),
            0u);
  const Sound source = ReadWave(signal);
  ASSERT_EQ(source.Frames(), int64_t(kCurveSeconds) * kCurveRate) << "sox's signal";
  const double level = source.samples[size_t(source.Frames())];  // a frame in the middle, as sox wrote it
  ASSERT_NEAR(level, kCurveSignal, 0.01) << "sox's signal";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(signal), made));

  for (const CurveCase& c : kCurveCases) {
    SCOPED_TRACE(c.name);
    const std::wstring edited = work + L"curve " + std::wstring(c.name, c.name + std::strlen(c.name)) + L".tav";
    ASSERT_NO_FATAL_FAILURE(CurveEnvelopeProject(made, edited, c.curve));
    Sound ours;
    ASSERT_NO_FATAL_FAILURE(RenderStereoWaveFromCommandLine(edited, work + L"curve.wav", kCurveTemplate, kCurveRate,
                                                            3 * kCurveSegmentFrames / 2, &ours));
    const SampleDeviation d = WorstSampleDeviation(ours, kCurveEdgeFrames, 3 * kCurveSegmentFrames / 2,
                                                   [&](int64_t k, int) {
                                                     return level * (k < kCurveSegmentFrames
                                                                         ? c.shape(double(k) / kCurveSegmentFrames)
                                                                         : 1.0);
                                                   });
    EXPECT_LE(d.worst, kCurveSlack) << "frame " << d.frame << " is " << d.worst * 32768.0
                                    << " steps from the signal times the curve";
  }
}

}  // namespace
}  // namespace journey
