// The track render threads' preferences change where the tracks are rendered,
// never what the mix holds: a project of four tracks, each a sox tone of its
// own pitch (one a sweep, so that a track rendered at the wrong place of its
// file would show), laid out by a script run from the command line, is
// rendered from the command line once for each stored setting of the stored
// "Trackrender thread enable", "Trackrender thread delta", "Trackrender
// prebuffer (samples)", "Boost track buffer thread priority (requires
// restart)" and "Set track render thread affinity": worker threads that
// render ahead, no worker threads (every track on the mixing thread), more
// workers than processors at raised priority on set processors, a delta far
// below zero (the least pool), a prebuffer of one chunk. Every render holds
// sox's mix of the four files, each sample within two 16-bit steps between
// the events' edge fades.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kThreadsRate = 44100;  // the files' and the render template's
constexpr int kThreadsSeconds = 3;
constexpr int kThreadsTracks = 4;
constexpr wchar_t kThreadsTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";
// sox's synth of each track's file: four pitches, the last a sweep.
const char* const kThreadsSounds[kThreadsTracks][2] = {
    {"sine", "220"}, {"sine", "330"}, {"sine", "550"}, {"sine", "200-2000"}};
constexpr char kThreadsVolume[] = "0.2";  // four of them stay below full scale

// The stored preferences the renders vary, by metric.
constexpr wchar_t kThreadEnable[] = L"10959";   // "Trackrender thread enable"
constexpr wchar_t kPrebuffer[] = L"11363";      // "Trackrender prebuffer (samples)"
constexpr wchar_t kThreadDelta[] = L"11364";    // "Trackrender thread delta"
constexpr wchar_t kBoostPriority[] = L"11365";  // "Boost track buffer thread priority (requires restart)"
constexpr wchar_t kAffinity[] = L"11366";       // "Set track render thread affinity"

// The script's arguments: the four files, then the project it saves.
constexpr const char* kThreadsScript =
    "var M = Tavro.Media, P = Tavro.Project, T = Tavro.Track, E = Tavro.Event;\r\n"
    "var S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), saveAs = args[args.length - 1];\r\n"
    "for (var i = 0; i < args.length - 1; ++i) {\r\n"
    "  M.Add(args[i]);\r\n"
    "  var t = P.AddTrack(2);\r\n"
    "  E.AddTake(t, T.AddEvent(t, 0, 3 * S), args[i]);\r\n"
    "}\r\n"
    "if (!Tavro.SaveProjectAs(saveAs)) throw new Error('not saved');\r\n";

// Two 16-bit steps: the mix's rounding to the file's 16 bits, and float's.
constexpr float kThreadsSlack = 2.001f / 32768.0f;
// The events' quick edge fades lie within this much of each end.
constexpr int64_t kThreadsEdgeFrames = kThreadsRate / 10;

struct ThreadsCase {
  const char* name;
  DWORD threadsOn;
  LONG delta;
  DWORD prebuffer;
  DWORD boost;
  DWORD affinity;
};

const ThreadsCase kThreadsCases[] = {
    {"worker threads render ahead", 1, 0, 32768, 0, 0},
    {"no worker threads: every track on the mixing thread", 0, 0, 32768, 0, 0},
    {"three workers beyond the processors, raised and on set processors", 1, 3, 32768, 1, 1},
    {"a delta far below zero: the least pool", 1, -5, 32768, 0, 0},
    {"a prebuffer of one chunk", 1, 0, 2048, 0, 0},
};

TEST(TrackRenderThreadsJourney, EveryThreadSettingRendersSoxsMixOfTheTracks) {
  const std::wstring work = WorkFolder(L"TrackRenderThreads");
  std::vector<std::string> mixArgs = {"-m"};
  std::wstring arguments;
  for (int n = 0; n < kThreadsTracks; ++n) {
    const std::wstring file = work + L"track" + std::to_wstring(n) + L".wav";
    ASSERT_EQ(RunHostProgram("sox",
                             {"-n", "-r", std::to_string(kThreadsRate), "-b", "16", "-c", "2", UnixPath(file), "synth",
                              std::to_string(kThreadsSeconds), kThreadsSounds[n][0], kThreadsSounds[n][1], "vol",
                              kThreadsVolume},
                             work),
              0u);
    mixArgs.insert(mixArgs.end(), {"-v", "1", UnixPath(file)});
    arguments += file + L"|";
  }
  const std::wstring mixed = work + L"mix.sox.f32";
  mixArgs.insert(mixArgs.end(), {"-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(mixed)});
  ASSERT_EQ(RunHostProgram("sox", mixArgs, work), 0u);
  const Sound mix = ReadRawFloats(mixed, kThreadsRate, 2);
  ASSERT_EQ(mix.Frames(), int64_t(kThreadsSeconds) * kThreadsRate) << "sox's mix";

  const std::wstring empty = work + L"empty.tav", script = work + L"four tracks.js", project = work + L"four.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kThreadsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, arguments + project, project));
  int audioEvents = 0;
  for (const EventSeen& e : ReadProject(project).events)
    if (e.trackType == QZTRACK_AUDIO) {
      ++audioEvents;
      EXPECT_EQ(e.start, 0);
      EXPECT_LT(e.fadeIn, int64_t(kThreadsEdgeFrames) * 10000000 / kThreadsRate) << "an event's fade in";
      EXPECT_LT(e.fadeOut, int64_t(kThreadsEdgeFrames) * 10000000 / kThreadsRate) << "an event's fade out";
    }
  ASSERT_EQ(audioEvents, kThreadsTracks);

  for (const ThreadsCase& c : kThreadsCases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot store;
    StoreNumber(kThreadEnable, c.threadsOn);
    StoreNumber(kThreadDelta, DWORD(c.delta));
    StoreNumber(kPrebuffer, c.prebuffer);
    StoreNumber(kBoostPriority, c.boost);
    StoreNumber(kAffinity, c.affinity);
    Sound ours;
    ASSERT_NO_FATAL_FAILURE(RenderStereoWaveFromCommandLine(project, work + L"render.wav", kThreadsTemplate, kThreadsRate,
                                                            mix.Frames() - kThreadsEdgeFrames, &ours));
    const SampleDeviation d = WorstSampleDeviation(
        ours, kThreadsEdgeFrames, mix.Frames() - kThreadsEdgeFrames,
        [&](int64_t k, int ch) { return double(mix.samples[size_t(k * 2 + ch)]); });
    EXPECT_LE(d.worst, kThreadsSlack) << "frame " << d.frame << " is " << d.worst * 32768.0
                                      << " steps from sox's mix";
  }
}

}  // namespace
}  // namespace journey
